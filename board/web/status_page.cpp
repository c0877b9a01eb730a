/*
 * Renders the status figures as a complete HTML page and as a JSON document, and supplies the
 * escaping that the raffle and chart writers use as well. The HTML is assembled in page order:
 * head with styles, raffle, lines, charts, links. The fragments from raffle_html and the chart
 * functions are finished markup, so they are appended unescaped, whereas a plain text such as the
 * board's name or a user id must be escaped on its way in.
 */
#include "web/status_page.h"

#include "web/raffle_page.h"
#include "web/status_charts.h"

#include <cstdio>

namespace board::web {

namespace {
std::string local_time(std::time_t t, const char* format) {
    std::tm tm{};
    // localtime_r fills the caller's own tm, where localtime would share one static buffer between
    // the I/O threads that build these pages.
    localtime_r(&t, &tm);
    // The result with its terminating zero must fit in 64 bytes, since strftime leaves the
    // buffer's contents unspecified when it does not. The formats used here need at most 17.
    char out[64];
    std::strftime(out, sizeof out, format, &tm);
    return out;
}
}  // namespace

// Each input character is looked at once and the output is never scanned again, so the ampersand
// of a produced "&lt;" is not escaped a second time. Both kinds of quote are covered because the
// result also goes into attributes. Escaping a text twice would show the entities to the reader.
std::string html_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string json_escape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below. As an unsigned value it is copied through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string status_html(const StatusFigures& f) {
    const std::string name = html_escape(f.name);
    int calls = 0;
    for (const int n : f.logons_per_hour)
        calls += n;
    // The class names here are those the raffle fragment and the SVG charts write, so a rename
    // must be made in both places. The rule fill:none on .line matters: by default SVG fills the
    // area of a polyline with black.
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" +
        name +
        " - status</title>\n<style>\n"
        "body{background:#111;color:#ddd;font:16px/1.4 sans-serif;margin:2em}\n"
        // On a phone the draws' five columns fit in smaller type.
        "@media(max-width:480px){body{margin:1em}"
        "#draws th,#draws td{padding:.2em .45em .2em 0;font-size:.85em}}\n"
        ".jackpot{font-size:1.2em;margin:.3em 0}\n"
        ".jackpot strong{display:block;color:#fc6;font-size:2.4em;line-height:1.1}\n"
        ".wide{overflow-x:auto}table{border-collapse:collapse}\n"
        "th,td{text-align:left;padding:.2em .8em .2em 0;border-bottom:1px solid #333}\n"
        "h1{color:#6cf;font-weight:normal}a{color:#6cf}\n"
        "dl{display:grid;grid-template-columns:max-content auto;gap:.3em 1.5em}\n"
        "dt{color:#999}dd{margin:0}\n"
        ".chart-box{margin:1.5em 0;max-width:36em}\n"
        "figcaption{color:#999;margin-bottom:.3em}\n"
        ".chart{display:block;width:100%;height:auto;background:#181818}\n"
        ".bar{fill:#6cf}.point{fill:#fc6}.line{fill:none;stroke:#fc6;stroke-width:1.5}\n"
        ".axis{stroke:#777}.grid{stroke:#2a2a2a}.divider{stroke:#333}\n"
        ".tick{fill:#aaa;font-family:sans-serif}.no-data{color:#999;font-style:italic}\n"
        "</style></head><body>\n<h1 id=\"name\">" +
        name + "</h1>\n";
    out += raffle_html(f.raffle) + "<h2>Lines</h2>\n<dl>\n";
    out += "<dt>Lines in use</dt><dd id=\"lines-in-use\">" + std::to_string(f.lines_in_use) +
           "</dd>\n<dt>Lines free</dt><dd id=\"lines-free\">" +
           std::to_string(f.lines - f.lines_in_use) + "</dd>\n";
    out += "<dt>Callers on line</dt><dd id=\"callers\">" + std::to_string(f.callers);
    // The list is empty when nobody is logged on and also when names are not allowed; in both
    // cases the count stands alone, without empty brackets.
    if (!f.user_ids.empty()) {
        out += " <span id=\"user-ids\">(";
        for (std::size_t i = 0; i < f.user_ids.size(); ++i)
            out += (i ? ", " : "") + html_escape(f.user_ids[i]);
        out += ")</span>";
    }
    out += "</dd>\n<dt>Next daily cleanup</dt><dd id=\"next-cleanup\">" +
           local_time(f.next_cleanup, "%Y-%m-%d %H:%M") + "</dd>\n";
    out += "<dt>Calls, last 7 days</dt><dd id=\"calls-week\">" + std::to_string(calls) +
           "</dd>\n</dl>\n<h2>Charts</h2>\n";
    out += jackpot_chart(f.raffle) + entries_chart(f.raffle) +
           calls_chart(f.logons_per_hour, f.hours_from);
    out += "<p><a href=\"/\">Call the board</a> &middot; <a href=\"/status.json\">status.json</a>"
           "</p>\n</body></html>\n";
    return out;
}

std::string status_json(const StatusFigures& f) {
    std::string out = "{\"name\":\"" + json_escape(f.name) +
                      "\",\"lines\":" + std::to_string(f.lines) +
                      ",\"lines_in_use\":" + std::to_string(f.lines_in_use) +
                      ",\"lines_free\":" + std::to_string(f.lines - f.lines_in_use) +
                      ",\"callers\":" + std::to_string(f.callers);
    // The key is left out altogether when there are no names, so a reader must not expect an empty
    // array.
    if (!f.user_ids.empty()) {
        out += ",\"user_ids\":[";
        for (std::size_t i = 0; i < f.user_ids.size(); ++i)
            out += std::string(i ? "," : "") + "\"" + json_escape(f.user_ids[i]) + "\"";
        out += "]";
    }
    // The start is in seconds since the epoch, and count i covers the hour from + i * 3600: with
    // 168 counts the last begins 167 hours after the first.
    out += ",\"calls_per_hour\":{\"from\":" + std::to_string(f.hours_from) + ",\"counts\":[";
    for (std::size_t i = 0; i < f.logons_per_hour.size(); ++i)
        out += (i ? "," : "") + std::to_string(f.logons_per_hour[i]);
    // The cleanup is given as epoch seconds and again as the board's local time, which carries no
    // zone offset.
    out += "]},\"next_cleanup\":" + std::to_string(f.next_cleanup) + ",\"next_cleanup_local\":\"" +
           local_time(f.next_cleanup, "%Y-%m-%dT%H:%M") + "\",\"raffle\":" + raffle_json(f.raffle) +
           "}\n";
    return out;
}

}  // namespace board::web
