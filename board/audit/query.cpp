/*
 * Turns the words of a command line into a Query, tests entries against it, and converts entries
 * to and from lines of text. parse_query hands times to parse_when, and both parse_when and
 * parse_line build theirs through local_time, so impossible dates are refused in the same way.
 * format_line and parse_line share one layout, a 19-character stamp and two blanks before and
 * after the summary; a change to one needs the same change in the other.
 */
#include "audit/query.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace board::audit {

namespace {

std::string lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A local date and time; -1 when it is none (a day past the month's end too).
std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether summer time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime carries excess days over instead of failing: 30 February 2026 comes back as 2 March,
    // so the day no longer matches and the date is refused.
    if (tm.tm_mday != day || tm.tm_mon != month - 1) return -1;
    return t;
}

bool parse_count(const std::string& text, int64_t low, int64_t high, int64_t& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character that is no digit, so "90x" is caught by p falling
    // short of the end. An overflow shows in ec.
    return ec == std::errc() && p == text.data() + text.size() && out >= low && out <= high;
}

}  // namespace

Result<std::time_t> parse_when(const std::string& when, std::time_t now) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, used = 0;
    // %n stores how far the scan got and is not counted in the result. Comparing it with the size
    // refuses trailing text, and the size of 10 refuses short forms such as "2026-1-5".
    if (std::sscanf(when.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) == 3 &&
        static_cast<std::size_t>(used) == when.size() && when.size() == 10) {
        if (std::time_t t = local_time(y, mo, d, 0, 0, 0); t != -1) return t;
    } else if (std::sscanf(when.c_str(), "%4d-%2d-%2d %2d:%2d%n", &y, &mo, &d, &h, &mi, &used) ==
                   5 &&
               static_cast<std::size_t>(used) == when.size() && when.size() == 16 && h <= 23 &&
               mi <= 59) {
        if (std::time_t t = local_time(y, mo, d, h, mi, 0); t != -1) return t;
    } else if (when.size() >= 2) {
        int64_t n = 0;
        const char unit = when.back();
        const int64_t seconds = unit == 'm'   ? 60
                                : unit == 'h' ? 3600
                                : unit == 'd' ? 86400
                                : unit == 'w' ? 7 * 86400
                                              : 0;
        // "90m" gives 90 * 60 = 5400 seconds before now. The cap of 36500 units keeps the product
        // small: even in weeks it is about 22 billion seconds, which int64_t holds easily.
        if (seconds != 0 && parse_count(when.substr(0, when.size() - 1), 0, 100 * 365, n))
            return now - static_cast<std::time_t>(n * seconds);
    }
    return failure("--since takes a date YYYY-MM-DD, a date and time \"YYYY-MM-DD HH:MM\" or an "
                   "age such as 90m, 2h, 3d, 1w; not \"" +
                   when + "\"");
}

Result<Query> parse_query(const std::vector<std::string>& args, std::size_t from, std::time_t now) {
    Query q;
    // An option given twice keeps its last value.
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--follow") {
            q.follow = true;
            continue;
        }
        if (option != "--since" && option != "--grep" && option != "--tail")
            return failure("audit: unknown option " + option);
        if (i + 1 >= args.size()) return failure(option + " needs a value");
        // The next word is taken as the value whatever it looks like, so "--grep --follow"
        // searches for "--follow".
        const std::string& value = args[++i];
        if (option == "--since") {
            Result<std::time_t> since = parse_when(value, now);
            if (!since) return failure(since.error());
            q.since = *since;
        } else if (option == "--grep") {
            if (value.empty()) return failure("--grep needs a text");
            q.grep = value;
        } else {
            int64_t n = 0;
            // 0 is refused because a tail of 0 in Query stands for all entries.
            if (!parse_count(value, 1, 1000000, n)) return failure("--tail: 1 to 1000000");
            q.tail = static_cast<std::size_t>(n);
        }
    }
    return q;
}

bool matches(const Query& query, const Entry& entry) {
    if (query.since && entry.time < *query.since) return false;
    if (query.grep.empty()) return true;
    const std::string needle = lower(query.grep);
    return lower(entry.summary).find(needle) != std::string::npos ||
           lower(entry.detail).find(needle) != std::string::npos;
}

std::string format_line(const Entry& entry) {
    char stamp[32];
    std::tm tm{};
    localtime_r(&entry.time, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    return std::string(stamp) + "  " + entry.summary + "  " + entry.detail;
}

std::optional<Entry> parse_line(const std::string& line) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // The order of the tests matters: used being 19 proves the line is long enough for compare,
    // which throws when its start lies past the end.
    if (std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) !=
            6 ||
        used != 19 || line.compare(19, 2, "  ") != 0)
        return std::nullopt;
    const std::time_t t = local_time(y, mo, d, h, mi, s);
    if (t == -1) return std::nullopt;
    // The summary is the module's or the board's own text and holds no double blank.
    const std::string rest = line.substr(21);
    // Splits at the first double blank only, so "Logon  Ann  left" gives the summary "Logon" and
    // the detail "Ann  left", its own double blank kept.
    const std::size_t gap = rest.find("  ");
    if (gap == std::string::npos) return Entry{t, rest, ""};
    return Entry{t, rest.substr(0, gap), rest.substr(gap + 2)};
}

}  // namespace board::audit
