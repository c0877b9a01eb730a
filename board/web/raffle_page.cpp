/*
 * Writes the raffle's figures twice, as an HTML fragment and as a JSON value, each built by
 * appending to one string from top to bottom. Both start with the published flag and give a fixed
 * answer when it is false. The figures arrive as plain UTF-8, so escaping happens here, at the
 * moment a text enters the markup or a JSON string, and the caller inserts the result as it is.
 */
#include "web/raffle_page.h"

#include "core/local_time.h"
#include "web/status_page.h"

namespace board::web {

namespace {

std::string local_date(std::time_t t) {
    return local_time_text(t, "%Y-%m-%d");
}

// "1 credit", "500 credits", "1 day".
std::string amount(int64_t n, const std::string& unit) {
    std::string word = unit;
    // Only 1 and -1 lose the plural s: 1 with "credits" gives "1 credit", while 0 gives "0
    // credits". The test for an empty word comes before back(), which is undefined on an empty
    // string.
    if ((n == 1 || n == -1) && !word.empty() && word.back() == 's') word.pop_back();
    return std::to_string(n) + " " + word;
}

// Adds the surrounding quotes that json_escape leaves out, so the result is a complete JSON
// string.
std::string quoted(const std::string& text) {
    return "\"" + json_escape(text) + "\"";
}

}  // namespace

std::string raffle_html(const RaffleFigures& f) {
    if (!f.published) return "<p id=\"no-raffle\">No raffle runs on this board.</p>\n";
    std::string out = "<section id=\"raffle\">\n<h2>Raffle</h2>\n<p class=\"jackpot\">Jackpot "
                      "<strong id=\"jackpot\">" +
                      html_escape(amount(f.jackpot, f.unit)) + "</strong></p>\n<dl>\n";
    out += "<dt>Prize</dt><dd id=\"prize\">" + html_escape(f.prize) + "</dd>\n";
    // A price of zero or less is shown as the word "free"; raffle_json passes on the number
    // itself.
    out += "<dt>Entry</dt><dd id=\"price\">" +
           (f.entry_price > 0 ? html_escape(amount(f.entry_price, f.unit)) : std::string("free")) +
           "</dd>\n";
    out += "<dt>Entries so far</dt><dd id=\"entries\">" + std::to_string(f.entries) + "</dd>\n";
    // With 1 day left this reads "in 1 day"; at 0 or below the draw is due, and the text points to
    // the cleanup instead of a count.
    out += "<dt>Draw</dt><dd id=\"days-to-draw\">" +
           (f.days_to_draw > 0 ? "in " + amount(f.days_to_draw, "days")
                               : std::string("at the next daily cleanup")) +
           "</dd>\n";
    out += "<dt>Last winner</dt><dd id=\"last-winner\">";
    if (f.has_winner)
        out += html_escape(f.last_winner) + ", " + html_escape(amount(f.amount_won, f.unit)) +
               " (" + html_escape(f.prize_won) + ")";
    else
        out += "none yet";
    out += "</dd>\n</dl>\n</section>\n<h2>Draws</h2>\n";
    // The section is already closed at this point, so returning here leaves balanced markup
    // without an empty table.
    if (f.draws.empty()) return out + "<p id=\"no-draws\">There has been no draw yet.</p>\n";
    out += "<div class=\"wide\"><table id=\"draws\">\n<thead><tr><th>Date</th><th>Entries</th>"
           "<th>Jackpot</th><th>Prize</th><th>Winner</th></tr></thead>\n<tbody>\n";
    for (const RaffleDraw& d : f.draws)
        out += "<tr><td>" + local_date(d.at) + "</td><td>" + std::to_string(d.entries) +
               "</td><td>" + html_escape(amount(d.jackpot, d.unit)) + "</td><td>" +
               html_escape(d.prize) + "</td><td>" + html_escape(d.winner) + "</td></tr>\n";
    return out + "</tbody>\n</table></div>\n";
}

std::string raffle_json(const RaffleFigures& f) {
    if (!f.published) return "null";
    std::string out = "{\"jackpot\":" + std::to_string(f.jackpot) + ",\"unit\":" + quoted(f.unit) +
                      ",\"prize\":" + quoted(f.prize) +
                      ",\"entry_price\":" + std::to_string(f.entry_price) +
                      ",\"entries\":" + std::to_string(f.entries) +
                      ",\"days_to_draw\":" + std::to_string(f.days_to_draw) + ",\"last_win\":";
    // The key last_win is written in either case, with null for no winner, so a reader can tell
    // "none yet" from a winner whose amount is 0.
    if (f.has_winner)
        out += "{\"winner\":" + quoted(f.last_winner) +
               ",\"amount\":" + std::to_string(f.amount_won) + ",\"prize\":" + quoted(f.prize_won) +
               "}";
    else
        out += "null";
    out += ",\"draws\":[";
    for (std::size_t i = 0; i < f.draws.size(); ++i) {
        const RaffleDraw& d = f.draws[i];
        // The separator goes before each element but the first, which keeps a trailing comma out
        // of the array. The time appears both as a number and as a local date, so a reader need
        // not know the board's time zone.
        out += std::string(i ? "," : "") + "{\"at\":" + std::to_string(d.at) +
               ",\"date\":" + quoted(local_date(d.at)) +
               ",\"entries\":" + std::to_string(d.entries) +
               ",\"jackpot\":" + std::to_string(d.jackpot) + ",\"unit\":" + quoted(d.unit) +
               ",\"prize\":" + quoted(d.prize) + ",\"winner\":" + quoted(d.winner) + "}";
    }
    out += "],\"days\":[";
    for (std::size_t i = 0; i < f.days.size(); ++i) {
        const RaffleDay& d = f.days[i];
        out += std::string(i ? "," : "") + "{\"date\":" + quoted(d.date) +
               ",\"jackpot\":" + std::to_string(d.jackpot) +
               ",\"entries_bought\":" + std::to_string(d.entries_bought) + "}";
    }
    return out + "]}";
}

}  // namespace board::web
