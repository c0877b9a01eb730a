#include "messages/loader.h"

#include "messages/file_io.h"
#include "messages/mcv_format.h"

namespace board::messages {

LoadResult load(const std::filesystem::path& compiled) {
    FileText text = read_file(compiled, MCV_MAX_FILE_SIZE);
    if (!text.bytes) return LoadResult{std::nullopt, std::move(text.error)};
    return decode_mcv(*text.bytes, compiled.filename().string());
}

}  // namespace board::messages
