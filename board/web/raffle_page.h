// The raffle's part of the status page and of /status.json.
#pragma once

#include "web/raffle_figures.h"

#include <string>

namespace board::web {

// The raffle block (the jackpot first and large), then the draws as a table.
std::string raffle_html(const RaffleFigures& f);
// The "raffle" member's value: null when no module publishes a raffle.
std::string raffle_json(const RaffleFigures& f);

}  // namespace board::web
