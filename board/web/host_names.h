// The names the board answers to on the web: a call at /ws must name one in
// its Host header, so that a page of another site whose name was pointed at
// the board's address (DNS rebinding) reaches no caller's line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace board::web {

// Whether two texts are the same, letter case aside (host names, schemes).
bool same_text(std::string_view a, std::string_view b);

// The names when board.toml lists none: the listening address as a URL has
// it ("127.0.0.1", "[::1]"), localhost and the loopback addresses.
std::vector<std::string> default_host_names(std::string_view listening);

// Whether `host` ("name" or "name:port", as a Host header or an origin has
// it) is listed. A listed name without a port stands for itself with no port
// or with `port`, the web port; one with a port for that alone. Case does not
// matter.
bool host_listed(std::string_view host, const std::vector<std::string>& listed,
                 unsigned short port);

}  // namespace board::web
