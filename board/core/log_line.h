// The board's log: standard error, one line per event, as the journal keeps
// it. Whatever an event names from outside (a path, an error's reason, a
// module's words) has its control characters escaped, so that one event never
// reads as two nor leaves a line unfinished.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace board {

// The text with line breaks and other control characters written as \n, \r
// and \xHH; tabs stay.
inline std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(c));
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// The event formatted as vprintf does.
[[gnu::format(printf, 1, 0)]] inline std::string event_text(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

inline void write_log_line(const std::string& text) {
    const std::string line = "quendril-board: " + one_line(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// "quendril-board: " and the event, formatted as printf does, in one write.
[[gnu::format(printf, 1, 2)]] inline void log_event(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = event_text(format, args);
    va_end(args);
    write_log_line(text);
}

// The wall clock's time, local with its offset ("2027-01-03T18:02:20+0000"),
// never the board's own clock, which runs scaled in a rehearsal: a log file
// without the journal's stamps, and fail2ban, go by this one.
inline std::string wall_stamp(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return std::string(text, n);
}

// An event a sysop watches (a logon, a refusal, a reload, ...): as
// log_event, the wall clock's stamp first. Each kind keeps its wording, for
// the filters that grep for it.
[[gnu::format(printf, 1, 2)]] inline void log_watched(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = event_text(format, args);
    va_end(args);
    write_log_line(wall_stamp(std::time(nullptr)) + " " + text);
}

}  // namespace board
