/*
 * Turns the words typed after a command into a `Parsed`, or into a one-line refusal, by walking
 * them against that command's `CommandSpec`. The program calls `take_data_dir` first, so the data
 * directory's option is gone before the command is looked up; `parse_options` then sorts the other
 * words into options and positionals, and a value is stored only once `check_value` has passed it.
 * No state is kept between calls. The usage and help texts are built from the same specs, so what
 * is printed and what is accepted come from one table.
 */
#include "cli/options.h"

#include "accounts/account_layout.h"
#include "accounts/keys.h"
#include "config/nearest_name.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <vector>

namespace board::cli {

namespace {

// The match is exact, so a shortened option is unknown. The pointer leads into `command.options`
// and holds only while that vector is unchanged.
const OptionSpec* find_option(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& o : command.options)
        if (o.name == name) return &o;
    return nullptr;
}

// A bound as a sysop would write it: 0.001, 1000000.
std::string decimal_text(double x) {
    char text[32];
    // Fifteen significant digits print 1000000 in full, where a plain %g gives 1e+06, and still
    // hide binary rounding: 0.1 stays 0.1.
    std::snprintf(text, sizeof text, "%.15g", x);
    return text;
}

// Why `value` does not suit `o`, or empty when it does.
std::string check_value(const OptionSpec& o, const std::string& value) {
    const std::string name(o.name);
    switch (o.kind) {
    case Kind::Flag:
    case Kind::Text:
        return {};
    case Kind::Path:
        return value.empty() ? name + ": an empty path" : std::string();
    case Kind::Number: {
        long long n = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // from_chars skips no blanks and takes no plus sign, and `p` must reach the end, so +5,
        // 12x and an empty value are refused. A number too big for long long sets `ec`.
        if (ec == std::errc() && p == value.data() + value.size() && n >= o.low && n <= o.high)
            return {};
        return name + ": a whole number from " + std::to_string(o.low) + " to " +
               std::to_string(o.high) + ", not " + value;
    }
    case Kind::Decimal: {
        char* end = nullptr;
        const double x = std::strtod(value.c_str(), &end);
        // Without the test for an empty value it would read as 0, since strtod stops at once on
        // the terminator. NaN fails the comparisons and is refused too.
        if (!value.empty() && *end == '\0' && x >= o.least && x <= o.most) return {};
        return name + ": a number from " + decimal_text(o.least) + " to " + decimal_text(o.most) +
               ", not " + value;
    }
    case Kind::Keys: {
        const auto keys = accounts::split_keys(value);
        for (const auto& k : keys)
            if (!accounts::valid_key_name(k))
                return name + ": not a key name: '" + k + "' (1 to 20 letters, digits, '-' or '_')";
        // The limit is on the keys as joined again, not on the text typed; a length equal to
        // KEYS_SIZE is already too long.
        if (accounts::join_keys(keys).size() >= accounts::KEYS_SIZE)
            return name + ": too many keys";
        return {};
    }
    case Kind::Address: {
        // Sized for IPv6, whose 16 bytes also have room for an IPv4 address. Only whether the text
        // parses counts; the bytes are dropped.
        in6_addr buf{};
        if (inet_pton(AF_INET, value.c_str(), &buf) == 1 ||
            inet_pton(AF_INET6, value.c_str(), &buf) == 1)
            return {};
        return name + ": not an IP address: " + value;
    }
    }
    return {};
}

// ": did you mean --data?" for an option near one that `command` takes (or
// one every command takes), else nothing.
std::string hint(const CommandSpec& command, std::string_view typed) {
    std::vector<std::string_view> known{"--data", "--help"};
    for (const OptionSpec& o : command.options)
        known.push_back(o.name);
    const std::string near = config::nearest_name(typed, known);
    return near.empty() ? std::string() : ": did you mean " + near + "?";
}

}  // namespace

std::string CommandSpec::name() const {
    std::string n;
    for (std::string_view w : words)
        n += (n.empty() ? "" : " ") + std::string(w);
    return n;
}

std::string Parsed::value(std::string_view option) const {
    // An absent option and a flag both give an empty string, so only `has` tells them apart.
    auto it = options.find(option);
    return it == options.end() ? std::string() : it->second;
}

Result<Parsed> parse_options(const CommandSpec& command, const std::vector<std::string>& words) {
    const std::string who = command.name() + ": ";
    Parsed parsed;
    // Only a pointer is kept, so the spec must outlive the result.
    parsed.command = &command;
    // Asking for the help wins over anything else typed.
    for (const std::string& w : words) {
        // Words after -- are plain arguments. Before it, this scan does not know which options
        // take values, so --help typed as an option's value still asks for the help.
        if (w == "--") break;
        if (w == "--help" || w == "-h") {
            parsed.help = true;
            return parsed;
        }
    }
    bool options_end = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // A lone - and an empty word count as arguments; -5 is read as an option unless -- came
        // before it.
        if (options_end || w.size() < 2 || w[0] != '-') {
            parsed.positionals.push_back(w);
            continue;
        }
        if (w == "--") {
            options_end = true;
            continue;
        }
        // For --port=2424 `eq` is 6, which gives the name --port and the value 2424. With no = it
        // is npos and substr takes the whole word.
        const std::size_t eq = w.find('=');
        const std::string name = w.substr(0, eq);
        const OptionSpec* o = find_option(command, name);
        if (o == nullptr) return failure(who + "unknown option " + name + hint(command, name));
        if (parsed.has(name)) return failure(who + name + " given twice");
        std::string value;
        if (o->kind == Kind::Flag) {
            if (eq != std::string::npos) return failure(who + name + " takes no value");
        } else if (eq != std::string::npos) {
            value = w.substr(eq + 1);
        } else if (i + 1 < words.size()) {
            // The next word is the value whatever it looks like, even with a leading dash;
            // stepping `i` keeps it from being read again as a word of its own.
            value = words[++i];
        } else {
            return failure(who + name + " needs a value (" + std::string(o->value_name) + ")");
        }
        if (std::string why = check_value(*o, value); !why.empty()) return failure(who + why);
        parsed.options[name] = value;
    }
    const std::size_t wanted = command.positionals.size();
    // With two positionals wanted and A B C D typed, the words from index 1 on become "B C D",
    // leaving A and that text. `wanted > 0` keeps `wanted - 1` from wrapping around.
    if (command.rest && parsed.positionals.size() > wanted && wanted > 0) {
        std::string joined;
        for (std::size_t i = wanted - 1; i < parsed.positionals.size(); ++i)
            joined += (joined.empty() ? "" : " ") + parsed.positionals[i];
        parsed.positionals.resize(wanted - 1);
        parsed.positionals.push_back(joined);
    }
    if (parsed.positionals.size() > wanted)
        return failure(who + "unexpected argument " + parsed.positionals[wanted]);
    if (parsed.positionals.size() < wanted)
        return failure(who + "missing " +
                       std::string(command.positionals[parsed.positionals.size()]));
    return parsed;
}

bool take_data_dir(std::vector<std::string>& args, std::string& data_dir) {
    // Only the first occurrence is taken out. With none, `data_dir` keeps what the caller put
    // there and the result is true.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--data=", 0) == 0) {
            data_dir = args[i].substr(7);
            args.erase(args.begin() + static_cast<long>(i));
            return !data_dir.empty();
        }
        if (args[i] == "--data") {
            if (i + 1 >= args.size()) return false;
            data_dir = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return !data_dir.empty();
        }
    }
    return true;
}

std::string usage_line(const CommandSpec& command) {
    std::string line = command.name();
    for (std::string_view p : command.positionals)
        line += " " + std::string(p);
    for (const OptionSpec& o : command.options) {
        line += " [" + std::string(o.name);
        if (o.kind != Kind::Flag) line += " " + std::string(o.value_name);
        line += "]";
    }
    return line;
}

std::string help_text(const CommandSpec& command) {
    std::string text =
        "usage: quendril-board " + usage_line(command) + "\n\n" + std::string(command.help) + "\n";
    if (!command.example.empty()) text += "\nExample: " + std::string(command.example) + "\n";
    if (!command.options.empty()) text += "\nOptions:\n";
    for (const OptionSpec& o : command.options) {
        std::string left = "  " + std::string(o.name);
        if (o.kind != Kind::Flag) left += " " + std::string(o.value_name);
        // "  --port N" has 10 characters and is padded to 24 so that the help texts line up. A
        // left part of 24 or more gets two spaces instead, as resizing would cut a longer one
        // short.
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "  ";
        text += left + std::string(o.help) + "\n";
    }
    text += "\nEvery command takes --data DIR (else $QUENDRIL_DATA, else ./var) and --help.\n";
    return text;
}

}  // namespace board::cli
