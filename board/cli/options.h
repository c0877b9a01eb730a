// The command line's grammar: a command's words, its positional arguments and
// its options, and the parser that checks what was typed against them. A
// refusal is one line naming what is wrong.
#pragma once

#include "core/result.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace board::cli {

enum class Kind {
    Flag,     // no value
    Number,   // a whole number from `low` to `high`
    Decimal,  // a number from `least` to `most`
    Text,     // any text
    Keys,     // key names, comma-separated
    Address,  // an IPv4 or IPv6 address
    Path,     // a file or directory
};

struct OptionSpec {
    std::string_view name;  // "--port"
    Kind kind = Kind::Flag;
    std::string_view value_name;  // "N", shown in the help
    std::string_view help;
    long long low = 0, high = 0;
    bool local = false;          // used by the command line itself, never sent on
    double least = 0, most = 0;  // a Decimal's bounds
};

struct CommandSpec {
    std::vector<std::string_view> words;        // {"user", "add"}
    std::vector<std::string_view> positionals;  // {"USERID"}
    bool rest = false;  // the last positional takes every word left (broadcast TEXT)
    std::vector<OptionSpec> options;
    std::string_view summary;    // one line for the list of commands
    std::string_view help;       // what it does
    std::string_view example;    // a command line the parser takes, "quendril-board ..."
    bool creates_board = false;  // may make the data directory (serve, init)
    std::string name() const;    // "user add"
};

// A command line checked against its command.
struct Parsed {
    const CommandSpec* command = nullptr;
    std::vector<std::string> positionals;
    std::map<std::string, std::string, std::less<>> options;  // "--port" -> "2424"; a flag -> ""
    bool help = false;

    bool has(std::string_view option) const { return options.count(option) != 0; }
    std::string value(std::string_view option) const;
};

// Checks `words` (after the command's own words) against `command`: unknown
// options, missing or bad values and stray or missing arguments are refused
// with "COMMAND: why". `--help`/`-h` anywhere asks for the help instead.
Result<Parsed> parse_options(const CommandSpec& command, const std::vector<std::string>& words);

// The data directory: --data DIR, else $QUENDRIL_DATA, else ./var.
inline constexpr const char* DATA_DIR_VARIABLE = "QUENDRIL_DATA";
inline constexpr const char* DEFAULT_DATA_DIR = "./var";
// Takes `--data DIR` (or `--data=DIR`) out of `args`, wherever it is; false
// when it has no value.
bool take_data_dir(std::vector<std::string>& args, std::string& data_dir);

// The usage line of a command: "user add USERID [--credits N] ...".
std::string usage_line(const CommandSpec& command);
// The help of one command: usage, what it does, its options, an example.
std::string help_text(const CommandSpec& command);

}  // namespace board::cli
