// Whose page may open a call: the board's own (the Origin names the host the
// request went to) or one that board.toml lists. A request without an Origin
// is no browser's page and is refused too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace board::web {

bool origin_allowed(std::string_view origin, std::string_view host,
                    const std::vector<std::string>& listed);

}  // namespace board::web
