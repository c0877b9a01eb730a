/*
 * Parses both sources, collects the sysop's numbers and appends the installation entries whose
 * numbers are not among them, cutting them out of the installation text by the offsets the parser
 * recorded. The variant for files adds reading, a trial parse of the sysop's source and the write
 * back. The warning line is built separately from the list of added numbers.
 */
#include "messages/merge.h"

#include <set>

#include "messages/compiler.h"
#include "messages/file_io.h"
#include "messages/source_parser.h"

namespace board::messages {

Result<Merge> merge_sources(std::string_view installation, std::string_view installation_name,
                            std::string_view sysop, std::string_view sysop_name) {
    Result<std::vector<SourceEntry>> theirs = parse_source(installation, installation_name);
    if (!theirs) return failure(theirs.error());
    Result<std::vector<SourceEntry>> ours = parse_source(sysop, sysop_name);
    if (!ours) return failure(ours.error());

    std::set<int> present;
    for (const SourceEntry& e : *ours)
        present.insert(e.entry.number);
    // Lines added follow the sysop's line-break style.
    std::string_view line_break = sysop.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";

    Merge result{std::string(sysop), {}};
    for (const SourceEntry& e : *theirs) {
        // Numbers just added need not go into the set, since parse_source refuses a source that
        // repeats a number.
        if (present.count(e.entry.number)) continue;
        // Without a final line break the new entry would run into the sysop's last line. CR LF
        // ends in LF too, so one test covers both styles.
        if (!result.merged.empty() && result.merged.back() != '\n') result.merged += line_break;
        result.merged += installation.substr(e.begin, e.end - e.begin);
        result.added.push_back(e.entry.number);
    }
    // The last entry of the installation may stop at the end of its source, without a line break.
    if (!result.added.empty() && result.merged.back() != '\n') result.merged += line_break;
    return result;
}

Result<Merge> merge_source_files(const std::filesystem::path& installation,
                                 const std::filesystem::path& sysop) {
    Result<std::string> theirs = read_file(installation, MAX_SOURCE_SIZE);
    if (!theirs) return failure(theirs.error());
    Result<std::string> ours = read_file(sysop, MAX_SOURCE_SIZE);
    if (!ours) return failure(ours.error());
    // A faulty edit of the sysop's is left alone: its compilation reports the
    // fault and keeps the last good compiled file in use.
    if (!parse_source(*ours, sysop.string())) return Merge{std::move(*ours), {}};
    Result<Merge> result = merge_sources(*theirs, installation.string(), *ours, sysop.string());
    if (result && !result->added.empty()) {
        Status written = replace_file(sysop, result->merged);
        if (!written) return failure(written.error());
    }
    return result;
}

// For the numbers 12 and 40 the line ends in "2 entries added from the new installation: 12, 40".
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
