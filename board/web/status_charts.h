// The status page's three charts, each a <figure> with its caption: the
// jackpot at each day's end and the entries bought per day (the raffle's
// days), and the calls per hour of the last seven days. A chart without
// data says so in words instead.
#pragma once

#include "web/status_figures.h"

#include <string>

namespace board::web {

std::string jackpot_chart(const RaffleFigures& raffle);
std::string entries_chart(const RaffleFigures& raffle);
std::string calls_chart(const std::vector<int>& per_hour, std::time_t from);

}  // namespace board::web
