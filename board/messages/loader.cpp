#include "messages/loader.h"

#include "messages/file_io.h"
#include "messages/mcv_format.h"

namespace board::messages {

Result<MessageTable> load(const std::filesystem::path& compiled) {
    Result<std::string> text = read_file(compiled, MCV_MAX_FILE_SIZE);
    if (!text) return failure(text.error());
    return decode_mcv(*text, compiled.filename().string());
}

}  // namespace board::messages
