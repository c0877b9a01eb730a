/*
 * Turns a message source into the bytes of a compiled file and decides when that is needed.
 * compile_text() parses the source, checks the directives of each text entry and passes the
 * entries to the encoder, stopping at the first fault. compile() puts it between reading the
 * source and replacing the compiled file, so nothing is written before the whole source has
 * passed. ensure_compiled() compares modification times and calls compile() when the compiled file
 * is behind.
 */
#include "messages/compiler.h"

#include <system_error>
#include <vector>

#include "messages/argument_check.h"
#include "messages/file_io.h"
#include "messages/mcv_writer.h"
#include "messages/source_parser.h"

namespace board::messages {

namespace {

// The source line of a directive at `at` in the entry's text: line breaks in
// the text are the source's, and one right after '{' was dropped.
int line_in_source(std::string_view source, const SourceEntry& e, std::size_t at) {
    int line = e.line;
    const std::size_t brace = source.find('{', e.begin);
    if (brace != std::string_view::npos && brace + 1 < source.size() &&
        (source[brace + 1] == '\n' || source.substr(brace + 1, 2) == "\r\n"))
        ++line;
    for (std::size_t i = 0; i < at && i < e.entry.text.size(); ++i)
        line += e.entry.text[i] == '\n';
    return line;
}

}  // namespace

Result<std::string> compile_text(std::string_view source, std::string_view file_name) {
    Result<std::vector<SourceEntry>> parsed = parse_source(source, file_name);
    if (!parsed) return failure(parsed.error());
    std::vector<Entry> entries;
    entries.reserve(parsed->size());
    for (SourceEntry& e : *parsed) {
        if (e.entry.type == EntryType::Text)
            if (auto problem = argument_problem(e.entry.text, e.entry.description))
                return failure(std::string(file_name) + ":" +
                               std::to_string(line_in_source(source, e, problem->at)) +
                               ": message " + std::to_string(e.entry.number) + ": " + problem->why);
        // The entry is moved out only after the check, whose error text still needs its text,
        // number and position.
        entries.push_back(std::move(e.entry));
    }
    return encode_mcv(std::move(entries));
}

Status compile(const std::filesystem::path& source, const std::filesystem::path& compiled) {
    Result<std::string> text = read_file(source, MAX_SOURCE_SIZE);
    if (!text) return failure(text.error());
    Result<std::string> bytes = compile_text(*text, source.string());
    if (!bytes) return failure(bytes.error());
    return replace_file(compiled, *bytes);
}

Result<bool> ensure_compiled(const std::filesystem::path& source,
                             const std::filesystem::path& compiled) {
    std::error_code source_error, compiled_error;
    // The error_code overloads report a missing file through the code instead of throwing, so both
    // outcomes can be weighed together below.
    auto source_time = std::filesystem::last_write_time(source, source_error);
    auto compiled_time = std::filesystem::last_write_time(compiled, compiled_error);
    if (source_error) {
        if (!compiled_error) return false;
        return failure("cannot read " + source.string() + ": " + source_error.message() + ", and " +
                       compiled.string() + " is missing");
    }
    // Equal times count as up to date. A compiled file whose time cannot be read, a missing one
    // included, goes on to be compiled.
    if (!compiled_error && compiled_time >= source_time) return false;
    Status status = compile(source, compiled);
    if (!status) return failure(status.error());
    return true;
}

}  // namespace board::messages
