// Reloading the open message files from their sources while the board serves.
#include "host/message_files.h"
#include "messages/compiler.h"
#include "messages/file_io.h"
#include "messages/mcv_reader.h"

#include <optional>

namespace board {

Status MessageFiles::reload() {
    std::vector<std::optional<messages::MessageTable>> fresh;
    for (const auto& h : open_) {
        std::filesystem::path source = h->compiled;
        source.replace_extension(".msg");
        std::error_code ec;
        if (!std::filesystem::exists(source, ec)) {
            fresh.emplace_back();
            continue;
        }
        Result<std::string> text = messages::read_file(source, messages::MAX_SOURCE_SIZE);
        if (!text) return failure(text.error());
        Result<std::string> bytes = messages::compile_text(*text, source.filename().string());
        if (!bytes) return failure(bytes.error());
        Result<messages::MessageTable> table =
            messages::decode_mcv(*bytes, h->compiled.filename().string());
        if (!table) return failure(table.error());
        fresh.emplace_back(std::move(*table));
    }
    for (std::size_t i = 0; i < open_.size(); ++i) {
        if (!fresh[i]) continue;
        MessageFileHandle& h = *open_[i];
        std::filesystem::path source = h.compiled;
        source.replace_extension(".msg");
        // The next start finds the same compilation; a file that cannot be
        // written now is compiled again then.
        (void)messages::compile(source, h.compiled);
        h.retired.push_back(std::move(h.table));
        h.table = std::move(*fresh[i]);
    }
    return {};
}

}  // namespace board
