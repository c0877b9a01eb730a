/*
 * Turns board.toml into a Settings that starts from the defaults and is changed only by what the
 * file says. load writes the file first when it is missing, parses it, and hands its table to
 * read_section, which looks each key up in setting_keys() and goes one level down into sections.
 * Refusals gather in one list of Problem instead of stopping the walk, and the lowest line is then
 * picked from it. A Settings is returned only when that list is empty, so no caller gets a
 * half-accepted file.
 */
#include "config/board_config.h"
#include "config/backup_folder.h"

#include "config/nearest_name.h"
#include "config/setting_keys.h"
#include "core/shown_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace board::config {

namespace {

// A refusal at a line of the file; the first by line is the one reported.
struct Problem {
    // Counted from 1; 0 when the refused value is a default that the file does not set.
    std::size_t line = 0;
    std::string why;
};

std::size_t line_of(const toml::source_region& where) {
    return where.begin.line;
}

std::vector<std::string_view> names_in(std::string_view section) {
    std::vector<std::string_view> names;
    for (const SettingKey& k : setting_keys())
        if (k.section == section) names.push_back(k.name);
    return names;
}

// The sections in the order their keys first appear, each once and without the top: new_user,
// backup, ssh, web.
std::vector<std::string_view> section_names() {
    std::vector<std::string_view> names;
    for (const SettingKey& k : setting_keys())
        if (!k.section.empty() && std::find(names.begin(), names.end(), k.section) == names.end())
            names.push_back(k.section);
    return names;
}

std::string did_you_mean(std::string_view typed, const std::vector<std::string_view>& known,
                         const char* open, const char* close) {
    const std::string near = nearest_name(typed, known);
    // (open + near) is joined first because two plain character pointers cannot be added.
    return near.empty() ? std::string() : " (did you mean " + (open + near) + close + "?)";
}

// Reads the keys of one section (the top of the file for ""), noting every
// key it does not know and every value it refuses.
void read_section(const toml::table& table, std::string_view section, Settings& s,
                  std::vector<Problem>& problems) {
    const std::vector<std::string_view> known = names_in(section);
    const std::vector<std::string_view> sections = section_names();
    const std::string in = section.empty() ? "" : " in [" + std::string(section) + "]";
    // The table is walked in its own key order, not the file's, so problems are not noted by line.
    for (auto&& [key, node] : table) {
        const std::string_view name = key.str();
        const auto setting =
            std::find_if(setting_keys().begin(), setting_keys().end(), [&](const SettingKey& k) {
                return k.section == section && k.name == name;
            });
        if (setting != setting_keys().end()) {
            if (std::string why = setting->value.read(node, s); !why.empty())
                problems.push_back({line_of(node.source()), std::string(name) + " " + why});
            continue;
        }
        // Only the top has sections: an unlisted table inside [web] is reported as an unknown key
        // of [web].
        const bool is_section = section.empty() && node.is_table();
        const bool known_section =
            is_section && std::find(sections.begin(), sections.end(), name) != sections.end();
        if (known_section) {
            read_section(*node.as_table(), name, s, problems);
        } else if (is_section) {
            problems.push_back({line_of(key.source()), "unknown section [" + shown_text(name) +
                                                           "]" +
                                                           did_you_mean(name, sections, "[", "]")});
        } else {
            problems.push_back({line_of(key.source()), "unknown key \"" + shown_text(name) + "\"" +
                                                           in +
                                                           did_you_mean(name, known, "\"", "\"")});
        }
    }
}

}  // namespace

Result<Settings> load(const std::filesystem::path& data_dir) {
    const auto file = data_dir / "board.toml";
    if (!std::filesystem::exists(file)) {
        // The stream closes at the end of this block, so the text is in the file before it is read
        // back below.
        std::ofstream f(file);
        f << default_file_text();
        if (!f) return failure(file.string() + ": cannot be written");
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    toml::parse_result parsed = toml::parse(text.str(), file.string());
    if (!parsed) {
        const auto& e = parsed.error();
        return failure("board.toml:" + std::to_string(e.source().begin.line) + ": " +
                       printable_text(e.description()));
    }
    Settings s;
    std::vector<Problem> problems;
    read_section(parsed.table(), "", s, problems);
    // Checked after the walk because it needs data_dir, which the readers do not get, and the
    // final value, be it the file's or the default.
    if (!s.backup_folder.empty()) {
        if (std::string why = refuse_backup_folder(data_dir, s.backup_folder); !why.empty()) {
            const toml::node* folder = parsed.table()["backup"]["folder"].node();
            problems.push_back({folder ? line_of(folder->source()) : 0, "folder " + why});
        }
    }
    if (!problems.empty()) {
        const auto first =
            std::min_element(problems.begin(), problems.end(),
                             [](const Problem& a, const Problem& b) { return a.line < b.line; });
        return failure("board.toml:" + std::to_string(first->line) + ": " + first->why);
    }
    return s;
}

}  // namespace board::config
