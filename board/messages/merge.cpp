#include "messages/merge.h"

#include <set>

#include "messages/compiler.h"
#include "messages/file_io.h"
#include "messages/source_parser.h"

namespace board::messages {

MergeResult merge_sources(std::string_view installation, std::string_view installation_name,
                          std::string_view sysop, std::string_view sysop_name) {
    ParseResult theirs = parse_source(installation, installation_name);
    if (!theirs.ok()) return MergeResult{{}, {}, std::move(theirs.error)};
    ParseResult ours = parse_source(sysop, sysop_name);
    if (!ours.ok()) return MergeResult{{}, {}, std::move(ours.error)};

    std::set<int> present;
    for (const SourceEntry& e : ours.entries)
        present.insert(e.entry.number);
    // Lines added follow the sysop's line-break style.
    std::string_view line_break = sysop.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

    MergeResult result{std::string(sysop), {}, {}};
    for (const SourceEntry& e : theirs.entries) {
        if (present.count(e.entry.number)) continue;
        if (!result.merged.empty() && result.merged.back() != '\n') result.merged += line_break;
        result.merged += installation.substr(e.begin, e.end - e.begin);
        result.added.push_back(e.entry.number);
    }
    if (!result.added.empty() && result.merged.back() != '\n') result.merged += line_break;
    return result;
}

MergeResult merge_source_files(const std::filesystem::path& installation,
                               const std::filesystem::path& sysop) {
    FileText theirs = read_file(installation, MAX_SOURCE_SIZE);
    if (!theirs.bytes) return MergeResult{{}, {}, std::move(theirs.error)};
    FileText ours = read_file(sysop, MAX_SOURCE_SIZE);
    if (!ours.bytes) return MergeResult{{}, {}, std::move(ours.error)};
    MergeResult result =
        merge_sources(*theirs.bytes, installation.string(), *ours.bytes, sysop.string());
    if (result.ok() && !result.added.empty()) {
        Status written = replace_file(sysop, result.merged);
        if (!written.ok()) return MergeResult{{}, {}, std::move(written.error)};
    }
    return result;
}

std::string merge_warning(std::string_view sysop_name, const std::vector<int>& added) {
    std::string line(sysop_name);
    line += ": ";
    line += std::to_string(added.size());
    line += added.size() == 1 ? " entry" : " entries";
    line += " added from the new installation:";
    for (std::size_t i = 0; i < added.size(); ++i) {
        line += i == 0 ? " " : ", ";
        line += std::to_string(added[i]);
    }
    return line;
}

}  // namespace board::messages
