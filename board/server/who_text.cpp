/*
 * Lays out the connections as a text table: all cells are made into strings first, then each
 * column is measured, then the rows are written with padding.
 */
#include "server/who_text.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace board::server {

namespace {

constexpr std::size_t COLUMNS = 6;
using Row = std::array<std::string, COLUMNS>;

std::string since_text(const lines::OnLine& c) {
    if (!c.logged_on) return "-";
    const auto at = static_cast<std::time_t>(c.since);
    std::tm tm{};
    localtime_r(&at, &tm);
    char since[32];
    std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &tm);
    return since;
}

}  // namespace

std::string who_text(const std::vector<lines::OnLine>& on_line) {
    // The header is a row like the others, so a column is at least as wide as its title.
    std::vector<Row> rows{{"LINE", "USER-ID", "SINCE", "FRONT END", "ADDRESS", "WHERE"}};
    for (const lines::OnLine& c : on_line)
        rows.push_back({std::to_string(c.channel), c.logged_on ? c.user_id : "-", since_text(c),
                        c.front_end, c.address, c.logged_on ? c.where : "logging on"});
    std::array<std::size_t, COLUMNS> width{};
    for (const Row& row : rows)
        for (std::size_t i = 0; i < COLUMNS; ++i)
            width[i] = std::max(width[i], row[i].size());
    std::string out;
    for (const Row& row : rows) {
        // Under LINE, channel 7 gets 4 - 1 + 2 = 5 spaces. The last column is left unpadded, so it
        // adds no trailing blanks.
        for (std::size_t i = 0; i + 1 < COLUMNS; ++i)
            out += row[i] + std::string(width[i] - row[i].size() + 2, ' ');
        out += row[COLUMNS - 1] + "\n";
    }
    return out;
}

}  // namespace board::server
