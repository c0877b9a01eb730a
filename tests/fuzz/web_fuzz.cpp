// Feeds arbitrary bytes to what the web front end decides from a client's
// words alone: the page's window-size message, the route of a request line's
// method and target, and the Host and Origin checks of a call. The first
// byte picks the split of the rest into method and target (or origin and
// host), and its low bit whether the board speaks HTTPS.
#include "fuzz_input.h"
#include "web/host_names.h"
#include "web/origin.h"
#include "web/routes.h"
#include "web/window_size.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace board::web;

namespace {
using fuzz::check;

// The property's own case-blind compare, apart from the code it checks.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (auto s = parse_window_size(all)) {
        check(s->cols >= MIN_COLS && s->cols <= MAX_COLS, "cols in bounds");
        check(s->rows >= MIN_ROWS && s->rows <= MAX_ROWS, "rows in bounds");
        // A size taken is one the page could have written, and only that.
        check(all == "size " + std::to_string(s->cols) + " " + std::to_string(s->rows),
              "size written back the same");
    }
    const std::size_t cut = std::min<std::size_t>(data[0], all.size());
    const std::string_view method = all.substr(0, cut), target = all.substr(cut);
    const Route r = route(method, target);
    check(r.status == 200 || r.status == 404 || r.status == 405, "a known status");
    if (r.status == 200) {
        check(method == "GET" || method == "HEAD", "only GET and HEAD are served");
        check(r.page != Page::none, "a page when served");
        check(r.head == (method == "HEAD"), "HEAD has no body");
        const std::string_view path = target.substr(0, target.find('?'));
        check(path.size() <= 13 && path.starts_with('/') &&
                  path.find("..") == std::string_view::npos,
              "only the known short paths");
    }
    if (r.status == 404) check(r.page == Page::none, "no page when not found");
    // The names and origins a call may come by: the split's two halves as a
    // Host header and an Origin, the first byte's low bit for HTTPS.
    const bool https = (data[0] & 1) != 0;
    const CallOrigins allowed{{"board.example", "[::1]:8080"}, 8080, https, {}};
    const std::string_view host = target, origin = method;
    if (host_listed(host, allowed.hosts, allowed.port))
        check(same_letters(host, "board.example") || same_letters(host, "board.example:8080") ||
                  same_letters(host, "[::1]:8080"),
              "only a listed name, with the web port or none");
    if (origin_allowed(origin, allowed)) {
        // The board's own page at a listed name, by the scheme it speaks.
        const std::string scheme = https ? "https://" : "http://";
        check(same_letters(origin, scheme + "board.example") ||
                  same_letters(origin, scheme + "board.example:8080") ||
                  same_letters(origin, scheme + "[::1]:8080"),
              "only the board's own page, by its own scheme");
    }
    return 0;
}
