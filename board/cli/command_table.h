// Every command of `quendril-board`, declared once: its words, arguments,
// options, summary and help. The parser, `--help` and the list of commands
// all read this table.
#pragma once

#include "cli/options.h"

#include <string>
#include <string_view>
#include <vector>

namespace board::cli {

const std::vector<CommandSpec>& command_table();

// The command whose words begin `args` (the longest that fits), and how many
// words it took; null when none does.
const CommandSpec* find_command(const std::vector<std::string>& args, std::size_t& words_taken);
// The command word nearest to `typed` of those that may follow `group` (the
// first words when `group` is empty, `help` among them), for a "did you
// mean" hint; empty when none is near.
std::string nearest_command_word(std::string_view group, std::string_view typed);
// The list of commands for `quendril-board --help`.
std::string command_list();
// The commands whose first word is `group` ("user"), for `user --help`.
std::string group_list(const std::string& group);

}  // namespace board::cli
