#include "web/status_charts.h"

#include "core/local_time.h"
#include "web/chart_scale.h"
#include "web/status_page.h"
#include "web/svg_chart.h"

#include <algorithm>

namespace board::web {

namespace {

// One day is no history yet: a new board's module publishes its first day at
// once, and a lone point says nothing a visitor cannot read above.
constexpr const char* kNoRaffleDays =
    "No raffle history yet: the chart begins once the raffle's first day on this board has "
    "ended.";

std::string figure(const char* id, const std::string& caption, const std::string& body) {
    return std::string("<figure class=\"chart-box\" id=\"") + id + "\">\n<figcaption>" +
           html_escape(caption) + "</figcaption>\n" + body + "</figure>\n";
}

std::string no_data(const std::string& sentence) {
    return "<p class=\"no-data\">" + html_escape(sentence) + "</p>\n";
}

// "2024-03-04" as "Mar 4".
std::string short_date(const std::string& date) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int month = std::stoi(date.substr(5, 2)), day = std::stoi(date.substr(8, 2));
    return std::string(months[(month - 1) % 12]) + " " + std::to_string(day);
}

// The days of the raffle's charts, one slot each; today's date labelled and
// every `step`th before it, the step the smallest that leaves room.
Chart day_chart(const RaffleFigures& r, const std::string& label, bool jackpot) {
    Chart c;
    c.label = label;
    c.slots = static_cast<int>(r.days.size());
    for (std::size_t i = 0; i < r.days.size(); ++i) {
        const RaffleDay& d = r.days[i];
        const int64_t value = jackpot ? d.jackpot : d.entries_bought;
        c.marks.push_back(
            {static_cast<int>(i), value, "date", d.date,
             d.date + ": " + grouped(value) +
                 (jackpot ? " " + r.unit : std::string(value == 1 ? " entry" : " entries"))});
    }
    // A label as wide as the widest date, with a gap either side.
    const double room = text_width("May 30") + 12;
    const double slot = (CHART_WIDTH - 60.0) / std::max(c.slots, 1);
    int step = 1;
    for (const int s : {1, 2, 7, 14})
        if ((step = s) * slot >= room) break;
    for (int i = c.slots - 1; i >= 0; i -= step)
        c.ticks.push_back({double(i), double(i + 1), short_date(r.days[i].date)});
    return c;
}

}  // namespace

std::string jackpot_chart(const RaffleFigures& r) {
    const std::string caption =
        "Jackpot at each day's end (" + r.unit + "), last " + std::to_string(CHART_DAYS) + " days";
    if (r.days.size() < 2) return figure("chart-jackpot", caption, no_data(kNoRaffleDays));
    const std::string label = "Jackpot at each day's end from " + r.days.front().date + " to " +
                              r.days.back().date + ", today " + grouped(r.days.back().jackpot) +
                              " " + r.unit;
    return figure("chart-jackpot", caption, line_chart(day_chart(r, label, true)));
}

std::string entries_chart(const RaffleFigures& r) {
    const std::string caption =
        "Entries bought per day, last " + std::to_string(CHART_DAYS) + " days";
    if (r.days.size() < 2) return figure("chart-entries", caption, no_data(kNoRaffleDays));
    int64_t all = 0;
    for (const RaffleDay& d : r.days)
        all += d.entries_bought;
    const std::string label = "Entries bought per day from " + r.days.front().date + " to " +
                              r.days.back().date + ", " + grouped(all) + " in all";
    return figure("chart-entries", caption, bar_chart(day_chart(r, label, false)));
}

std::string calls_chart(const std::vector<int>& per_hour, std::time_t from) {
    const std::string caption = "Calls per hour, last 7 days";
    int64_t all = 0, most = 0;
    for (const int n : per_hour) {
        all += n;
        most = std::max<int64_t>(most, n);
    }
    if (all == 0) return figure("chart-calls", caption, no_data("No calls in the last 7 days."));
    Chart c;
    c.label = "Calls per hour, last 7 days: " + grouped(all) + " in all, at most " + grouped(most) +
              " in an hour";
    c.slots = static_cast<int>(per_hour.size());
    // The local days the hours fall in: a line at each midnight, and a day's
    // name below it when at least half the day is in the chart.
    int day_from = 0;
    std::vector<ChartTick> days;
    const auto day_ends = [&](int end) {
        if (end - day_from >= 12)
            days.push_back({double(day_from), double(end),
                            local_time_text(from + std::time_t{day_from} * 3600, "%a")});
        day_from = end;
    };
    for (int i = 0; i < c.slots; ++i) {
        const std::time_t at = from + std::time_t{i} * 3600;
        if (i > 0 && local_time_text(at, "%H") == "00") {
            day_ends(i);
            c.dividers.push_back(i);
        }
        if (per_hour[i] > 0)
            c.marks.push_back({i, per_hour[i], "hour", std::to_string(at),
                               local_time_text(at, "%a %H:00") + ": " + grouped(per_hour[i]) +
                                   (per_hour[i] == 1 ? " call" : " calls")});
    }
    day_ends(c.slots);
    c.ticks.assign(days.rbegin(), days.rend());  // the newest first: it is never left out
    return figure("chart-calls", caption, bar_chart(c));
}

}  // namespace board::web
