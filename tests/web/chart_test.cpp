// The status page's charts as the board draws them: the value ticks, the
// raffle's days, the labels' room and the words of a chart without data.
#include "core/local_time.h"
#include "web/chart_scale.h"
#include "web/raffle_days.h"
#include "web/status_charts.h"
#include "web/status_page.h"
#include "web/svg_chart.h"
#include "web/terminal_page.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using board::PublicDay;
using namespace board::web;

// x is where the text starts, since the labels gathered here have no anchor at their end; a label
// therefore covers x to x plus its text width.
struct Tick {
    double x = 0;
    std::string text;
};

// The labels below the time axis (those without an anchor at their end).
std::vector<Tick> date_ticks(const std::string& svg) {
    // The pattern wants the closing bracket right after y, so a label that also has a text-anchor
    // attribute does not match. It takes no arguments, so one compiled copy serves all calls.
    static const std::regex tick(
        "<text class=\"tick\" x=\"([0-9.]+)\" y=\"[0-9.]+\">([^<]*)</text>");
    std::vector<Tick> out;
    for (std::sregex_iterator i(svg.begin(), svg.end(), tick), end; i != end; ++i)
        out.push_back({std::stod((*i)[1]), (*i)[2]});
    return out;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The data-KEY and data-value of each element of `element` class `cls`, in order.
std::vector<std::pair<std::string, std::string>>
marks(const std::string& svg, const std::string& element, const std::string& key) {
    // element and key go into the pattern as they are, so they must hold no regex characters. The
    // attributes must stand in exactly this order; group 2 is the key's value and group 3 the
    // number, both kept as text.
    const std::regex mark("<" + element + " class=\"(point|bar)\" data-" + key +
                          "=\"([^\"]*)\" data-value=\"(-?[0-9]+)\"");
    std::vector<std::pair<std::string, std::string>> out;
    for (std::sregex_iterator i(svg.begin(), svg.end(), mark), end; i != end; ++i)
        out.emplace_back((*i)[2], (*i)[3]);
    return out;
}

// Every label lies within the chart and clear of the others.
void expect_labels_fit(const std::vector<Tick>& ticks) {
    // Each label is compared with the ones before it, which covers every pair once and needs no
    // order along the axis. Labels that just touch pass.
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const double width = text_width(ticks[i].text);
        EXPECT_GE(ticks[i].x, 0) << ticks[i].text;
        EXPECT_LE(ticks[i].x, CHART_WIDTH - width) << ticks[i].text << " is cut at the edge";
        for (std::size_t k = 0; k < i; ++k)
            EXPECT_TRUE(ticks[i].x >= ticks[k].x + text_width(ticks[k].text) ||
                        ticks[k].x >= ticks[i].x + width)
                << ticks[i].text << " overlaps " << ticks[k].text;
    }
}

TEST(NiceTicks, ThreeToFiveRoundStepsFromZeroPastTheMost) {
    // The steps are 1, 2 or 5 times a power of ten, and the last tick is the first one at or above
    // the most: 7 ends at 8, while 10 ends at 10 itself. Zero and a negative most still give an
    // axis from 0 to 2.
    const struct {
        int64_t most;
        std::vector<int64_t> ticks;
    } cases[] = {
        {0, {0, 1, 2}},
        {1, {0, 1, 2}},
        {7, {0, 2, 4, 6, 8}},
        {10, {0, 5, 10}},
        {99, {0, 50, 100}},
        {1234, {0, 500, 1000, 1500}},
        {1'000'000'000, {0, 500'000'000, 1'000'000'000}},
        {-5, {0, 1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nice_ticks(c.most), c.ticks) << c.most;
    EXPECT_EQ(grouped(1'234'567), "1,234,567");
    EXPECT_EQ(grouped(-1000), "-1,000");
    EXPECT_EQ(grouped(999), "999");
}

TEST(RaffleDays, EveryDayOnceWithTheJackpotCarriedOverDaysWithoutARow) {
    // A filled-in day takes the jackpot of the last row before it but 0 entries: March 2 shows 100
    // and 0 between the rows of March 1 and 3. Without a row up to today, or with a today that is
    // no date, the result is empty.
    const struct {
        const char* what;
        std::vector<PublicDay> rows;
        std::string today;
        std::vector<RaffleDay> days;
    } cases[] = {
        {"a new board", {}, "2024-03-05", {}},
        {"a gap, then days past the last row up to today",
         {{"2024-03-01", 100, 2}, {"2024-03-03", 150, 5}},
         "2024-03-05",
         {{"2024-03-01", 100, 2},
          {"2024-03-02", 100, 0},
          {"2024-03-03", 150, 5},
          {"2024-03-04", 150, 0},
          {"2024-03-05", 150, 0}}},
        {"across the end of a leap February and of a year",
         {{"2024-02-28", 7, 1}},
         "2024-03-01",
         {{"2024-02-28", 7, 1}, {"2024-02-29", 7, 0}, {"2024-03-01", 7, 0}}},
        {"a year's end",
         {{"2023-12-31", 9, 3}},
         "2024-01-01",
         {{"2023-12-31", 9, 3}, {"2024-01-01", 9, 0}}},
        {"rows later than today are not yet drawn",
         {{"2024-03-04", 5, 1}, {"2024-03-06", 8, 1}},
         "2024-03-05",
         {{"2024-03-04", 5, 1}, {"2024-03-05", 5, 0}}},
        {"only later rows", {{"2024-03-06", 8, 1}}, "2024-03-05", {}},
        {"no date for today", {{"2024-03-06", 8, 1}}, "yesterday", {}},
    };
    for (const auto& c : cases) {
        const auto days = raffle_days(c.rows, c.today);
        // The sizes must agree before the loop indexes both lists; a mismatch ends the whole test,
        // later cases included.
        ASSERT_EQ(days.size(), c.days.size()) << c.what;
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i].date, c.days[i].date) << c.what;
            EXPECT_EQ(days[i].jackpot, c.days[i].jackpot) << c.what << " " << days[i].date;
            EXPECT_EQ(days[i].entries_bought, c.days[i].entries_bought)
                << c.what << " " << days[i].date;
        }
    }
}

TEST(RaffleDays, ThirtyDaysEndingTodayCarryTheJackpotOfARowBeforeThem) {
    // A row 40 days back, one 10 days back: the range starts 29 days back.
    const auto days = raffle_days({{"2024-01-25", 300, 4}, {"2024-02-24", 400, 6}}, "2024-03-05");
    ASSERT_EQ(days.size(), 30u);
    EXPECT_EQ(days.front().date, "2024-02-05");
    // The row of January 25 lies before the range, so its jackpot of 300 is carried in while its 4
    // entries are not.
    EXPECT_EQ(days.front().jackpot, 300);
    EXPECT_EQ(days.front().entries_bought, 0);
    // Index 19 is 19 days after February 5, the day of the second row, from which the jackpot is
    // 400.
    EXPECT_EQ(days[19].date, "2024-02-24");
    EXPECT_EQ(days[19].entries_bought, 6);
    EXPECT_EQ(days.back().date, "2024-03-05");
    EXPECT_EQ(days.back().jackpot, 400);
}

RaffleFigures raffle_of(int days) {
    RaffleFigures r;
    r.published = true;
    r.unit = "credits";
    std::vector<PublicDay> rows;
    // Day i has a jackpot of 1000 + 250 * i and i % 3 entries, so every third day, the first
    // included, has none. The 43200 seconds put each time half a day into its step, which keeps a
    // time zone's shift from easily moving the date.
    for (int i = 0; i < days; ++i)
        rows.push_back({board::local_time_text(1709251200 + i * 86400 + 43200, "%Y-%m-%d"),
                        1000 + 250 * i, i % 3});
    // Today is the last row's date, so no carried days follow and up to 30 rows give as many days.
    // Without rows a fixed date stands in, as back() must not be called on an empty vector.
    r.days = raffle_days(rows, rows.empty() ? "2024-03-01" : rows.back().date);
    return r;
}

TEST(StatusCharts, ANewBoardSaysInWordsThatEachChartHasNoData) {
    StatusFigures f;
    f.name = "New";
    f.logons_per_hour.assign(CHART_HOURS, 0);
    // No module; a module that has published nothing yet; a new board's
    // first day, which the module publishes at its start.
    for (const int days : {-1, 0, 1}) {
        // -1 stands for no module and leaves the figures at their defaults; the next line then
        // sets published to false for that case alone.
        f.raffle = days < 0 ? RaffleFigures{} : raffle_of(days);
        f.raffle.published = days >= 0;
        const std::string page = status_html(f);
        EXPECT_EQ(page.find("<svg"), std::string::npos);
        // One for the jackpot, one for the entries and one for the calls; a single raffle day is
        // still too little for a chart.
        EXPECT_EQ(count(page, "<p class=\"no-data\">"), 3u) << page;
        const auto jackpot = page.find("<figure class=\"chart-box\" id=\"chart-jackpot\">");
        const auto entries = page.find("<figure class=\"chart-box\" id=\"chart-entries\">");
        const auto calls = page.find("<figure class=\"chart-box\" id=\"chart-calls\">");
        ASSERT_NE(jackpot, std::string::npos);
        // A missing id fails here as well, because npos is greater than any position.
        EXPECT_LT(page.find("id=\"lines-in-use\""), jackpot) << "the charts follow the lines";
        EXPECT_LT(jackpot, entries);
        EXPECT_LT(entries, calls);
        EXPECT_EQ(count(page, "No raffle history yet: the chart begins once the raffle&#39;s "
                              "first day on this board has ended."),
                  2u)
            << page;
        EXPECT_NE(page.find("<p class=\"no-data\">No calls in the last 7 days.</p>"),
                  std::string::npos);
        EXPECT_NE(page.find("<a href=\"/\">Call the board</a>"), std::string::npos);
    }
}

TEST(StatusCharts, APointAndABarPerDayInOrderEvenADayWithNoEntries) {
    // Two days are the fewest that are drawn, and 30 are the most that raffle_days returns here.
    for (const int n : {2, 7, 30}) {
        const RaffleFigures r = raffle_of(n);
        const auto points = marks(jackpot_chart(r), "circle", "date");
        const auto bars = marks(entries_chart(r), "rect", "date");
        ASSERT_EQ(points.size(), std::size_t(n));
        ASSERT_EQ(bars.size(), std::size_t(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(points[i].first, r.days[i].date);
            EXPECT_EQ(points[i].second, std::to_string(r.days[i].jackpot));
            EXPECT_EQ(bars[i].first, r.days[i].date);
            // Where i % 3 is 0 the bar must still be there with the value "0"; a skipped day would
            // shift all later bars against their dates.
            EXPECT_EQ(bars[i].second, std::to_string(r.days[i].entries_bought));
        }
    }
    // raffle_of(3) has 0, 1 and 2 entries, so its first day supplies the empty bar looked for
    // here.
    EXPECT_NE(entries_chart(raffle_of(3)).find("data-value=\"0\" x="), std::string::npos);
    EXPECT_NE(entries_chart(raffle_of(3)).find("height=\"0.0\""), std::string::npos)
        << "a day without entries is a bar of no height";
}

TEST(StatusCharts, DateLabelsAreFewAndNoneIsCutOrOverlaps) {
    for (const int n : {2, 3, 7, 30}) {
        const std::string svg = jackpot_chart(raffle_of(n));
        const auto ticks = date_ticks(svg);
        ASSERT_GE(ticks.size(), 1u) << n;
        EXPECT_LE(ticks.size(), 6u) << svg;
        // Two or three days cannot fill four labels, so the lower bound holds only from a week on.
        if (n >= 7) {
            EXPECT_GE(ticks.size(), 4u) << "too few to read the dates by: " << svg;
        }
        expect_labels_fit(ticks);
        EXPECT_EQ(ticks.back().text.empty(), false);
    }
    // Today is labelled.
    const std::string svg = entries_chart(raffle_of(30));
    const auto ticks = date_ticks(svg);
    ASSERT_FALSE(ticks.empty());
    // Day 29 after March 1 is March 30, the last of the range. It comes first in the SVG's text,
    // so front() is today and not the oldest day.
    EXPECT_EQ(ticks.front().text, "Mar 30") << svg;
}

TEST(StatusCharts, TheValueAxisHasRoundTicksAndTheyScaleThePoints) {
    const std::string svg = jackpot_chart(raffle_of(30));  // 1,000 to 8,250
    for (const char* tick : {">0<", ">5,000<", ">10,000<"})
        EXPECT_NE(svg.find(tick), std::string::npos) << tick << " in " << svg;
    // Only the value labels are anchored at their end, so this counts the ticks: 0, 5,000 and
    // 10,000.
    EXPECT_EQ(count(svg, "text-anchor=\"end\""), 3u);
    // The top tick is the chart's top: 8,250 is drawn at 82.5% of the height.
    const std::regex y("y1=\"([0-9.]+)\"");
    std::vector<double> grid;
    for (std::sregex_iterator i(svg.begin(), svg.end(), y), end; i != end; ++i)
        grid.push_back(std::stod((*i)[1]));
    ASSERT_GE(grid.size(), 3u);
    // The grid lines are written from the zero line upwards. SVG's y grows downwards, so bottom is
    // the larger number.
    const double bottom = grid[0], top = grid[2];
    // The match refers into svg, which must therefore outlive it.
    std::smatch last;
    ASSERT_TRUE(std::regex_search(
        svg, last, std::regex("data-value=\"8250\" cx=\"[0-9.]+\" cy=\"([0-9.]+)\"")));
    // 8,250 of 10,000 is 0.825 of the way from bottom to top; the tolerance leaves room for
    // coordinates rounded in the text.
    EXPECT_NEAR(std::stod(last[1]), bottom - 0.825 * (bottom - top), 0.1);
}

// The last hour's day has but one hour in the chart: it gets no name (there
// is no room for one), and no label runs past the edge.
TEST(StatusCharts, TheCallsChartHasABarPerHourWithCallsAndDayNamesThatFit) {
    // Starts at the current full hour and steps back until the local hour is 00, so the test holds
    // in whatever time zone it runs.
    std::time_t midnight = std::time(nullptr) / 3600 * 3600;
    while (board::local_time_text(midnight, "%H") != "00")
        midnight -= 3600;
    // Puts midnight in the last slot: from plus CHART_HOURS - 1 hours is midnight again, so the
    // final day has just that one hour.
    const std::time_t from = midnight - (CHART_HOURS - 1) * 3600;
    std::vector<int> hours(CHART_HOURS, 0);
    hours[5] = 3;
    hours[100] = 1;
    hours[CHART_HOURS - 1] = 1;
    const std::string svg = calls_chart(hours, from);
    const auto bars = marks(svg, "rect", "hour");
    // Only the three hours set above get a bar. Hours without calls are left out, unlike raffle
    // days without entries.
    ASSERT_EQ(bars.size(), 3u) << svg;
    EXPECT_EQ(bars[0], std::make_pair(std::to_string(from + 5 * 3600), std::string("3")));
    EXPECT_EQ(bars[2], std::make_pair(std::to_string(midnight), std::string("1")));
    EXPECT_EQ(count(svg, "text-anchor=\"end\""), 4u) << "0, 1, 2, 3 calls: " << svg;
    const auto ticks = date_ticks(svg);
    EXPECT_GE(ticks.size(), 6u) << svg;
    EXPECT_LE(ticks.size(), 7u) << svg;
    expect_labels_fit(ticks);
    for (const Tick& t : ticks)
        EXPECT_EQ(t.text.size(), 3u) << "a day's name alone: " << t.text;
}

TEST(SvgChart, EveryTextIsEscaped) {
    Chart c;
    // Each text handed to the chart holds characters that need escaping: the label here, two texts
    // per mark and the tick's text below.
    c.label = "a <b> & \"c\"";
    c.slots = 2;
    c.marks = {{0, 5, "date", "<d>", "t<&>"}, {1, 7, "date", "e\"f", "'q'"}};
    c.ticks = {{0, 1, "<x&y>"}};
    for (const std::string& svg : {line_chart(c), bar_chart(c)}) {
        for (const char* raw : {"<b>", "<d>", "t<&>", "e\"f", "'q'", "<x&y>"})
            EXPECT_EQ(svg.find(raw), std::string::npos) << raw << " in " << svg;
        // The raw text being absent would also hold if a text were dropped, so the escaped form
        // must be present. It also shows that nothing is escaped twice, which would turn &lt; into
        // &amp;lt;.
        for (const char* escaped : {"a &lt;b&gt; &amp; &quot;c&quot;", "&lt;d&gt;",
                                    "t&lt;&amp;&gt;", "e&quot;f", "&#39;q&#39;", "&lt;x&amp;y&gt;"})
            EXPECT_NE(svg.find(escaped), std::string::npos) << escaped << " in " << svg;
    }
}

TEST(TerminalPage, TheClosedNoticeLinksToTheStatusPage) {
    const std::string page = terminal_html("A <Board>");
    const auto notice = page.find("<div id=\"closed\"");
    // Needed before the cut below, as substr throws when it starts at npos.
    ASSERT_NE(notice, std::string::npos);
    const auto end = page.find("</div>\n", notice);
    // Only the notice is searched, up to the first closing div after it, so a link or button
    // elsewhere on the page cannot satisfy the checks.
    const std::string closed = page.substr(notice, end - notice);
    EXPECT_NE(closed.find("The connection to A &lt;Board&gt; is closed."), std::string::npos)
        << closed;
    EXPECT_NE(closed.find("<button id=\"again\""), std::string::npos) << closed;
    EXPECT_NE(closed.find("<a href=\"/status\">"), std::string::npos) << closed;
}

}  // namespace
