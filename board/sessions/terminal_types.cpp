#include "sessions/terminal_types.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace board::sessions {

namespace {

struct KnownType {
    std::string_view name;
    bool prefix;  // also names with more after it ("xterm-256color")
    bool utf8;
};

// Types not here are BBS clients or unknown: CP437, the board's own set.
constexpr KnownType KNOWN[] = {
    {"xterm", true, true},        {"screen", true, true},     {"tmux", true, true},
    {"rxvt-unicode", true, true}, {"vte", true, true},        {"alacritty", false, true},
    {"kitty", false, true},       {"foot", false, true},      {"wezterm", false, true},
    {"linux", false, true},       {"ansi", false, false},     {"ansi-bbs", false, false},
    {"pcansi", false, false},     {"syncterm", false, false}, {"cp437", false, false},
};

}  // namespace

bool utf8_by_terminal_type(std::string_view type) {
    std::string lower(type);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const KnownType& k : KNOWN) {
        const bool match = k.prefix ? lower.rfind(k.name, 0) == 0 : lower == k.name;
        if (match) return k.utf8;
    }
    return false;
}

}  // namespace board::sessions
