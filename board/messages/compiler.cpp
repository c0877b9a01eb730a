#include "messages/compiler.h"

#include <system_error>
#include <vector>

#include "messages/file_io.h"
#include "messages/mcv_writer.h"
#include "messages/source_parser.h"

namespace board::messages {

CompiledText compile_text(std::string_view source, std::string_view file_name) {
    ParseResult parsed = parse_source(source, file_name);
    if (!parsed.ok()) return CompiledText{{}, std::move(parsed.error)};
    std::vector<Entry> entries;
    entries.reserve(parsed.entries.size());
    for (SourceEntry& e : parsed.entries)
        entries.push_back(std::move(e.entry));
    return CompiledText{encode_mcv(std::move(entries)), {}};
}

Status compile(const std::filesystem::path& source, const std::filesystem::path& compiled) {
    FileText text = read_file(source, MAX_SOURCE_SIZE);
    if (!text.bytes) return Status::failure(std::move(text.error));
    CompiledText result = compile_text(*text.bytes, source.string());
    if (!result.ok()) return Status::failure(std::move(result.error));
    return replace_file(compiled, result.bytes);
}

EnsureResult ensure_compiled(const std::filesystem::path& source,
                             const std::filesystem::path& compiled) {
    std::error_code source_error, compiled_error;
    auto source_time = std::filesystem::last_write_time(source, source_error);
    auto compiled_time = std::filesystem::last_write_time(compiled, compiled_error);
    if (source_error) {
        if (!compiled_error) return {};
        return EnsureResult{false, "cannot read " + source.string() + ": " +
                                       source_error.message() + ", and " + compiled.string() +
                                       " is missing"};
    }
    if (!compiled_error && compiled_time >= source_time) return {};
    Status status = compile(source, compiled);
    return EnsureResult{status.ok(), std::move(status.error)};
}

}  // namespace board::messages
