/*
 * Builds the two kinds of answer on one set of security headers. The caller decides a page's cache
 * rule and whether its connection stays open.
 */
#include "web/http_response.h"

namespace board::web {

namespace http = boost::beast::http;

namespace {
void common_headers(Response& res) {
    res.set("Content-Security-Policy",
            "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; connect-src 'self'; base-uri 'none'; form-action 'none'; "
            "frame-ancestors 'none'");
    res.set("X-Content-Type-Options", "nosniff");
    res.set("X-Frame-Options", "DENY");
    res.set("Referrer-Policy", "no-referrer");
}
}  // namespace

Response page_response(unsigned version, bool keep_alive, bool head, std::string_view type,
                       std::string body, bool no_store) {
    Response res{http::status::ok, version};
    common_headers(res);
    res.set(http::field::content_type, boost::beast::string_view(type.data(), type.size()));
    // "no-cache" lets a browser keep a copy but makes it ask again before using it; "no-store"
    // forbids the copy.
    res.set(http::field::cache_control, no_store ? "no-store" : "no-cache");
    res.keep_alive(keep_alive);
    if (head) {
        // The body is left empty but its length is still announced; prepare_payload would count
        // the empty body instead.
        res.content_length(body.size());
    } else {
        res.body() = std::move(body);
        res.prepare_payload();
    }
    return res;
}

Response error_response(unsigned version, unsigned status, std::string_view text) {
    Response res{static_cast<http::status>(status), version};
    common_headers(res);
    res.set(http::field::content_type, "text/plain; charset=utf-8");
    if (status == 405) res.set(http::field::allow, "GET, HEAD");
    // HttpSession::send reads this flag after the write and closes the connection, so no request
    // follows an error.
    res.keep_alive(false);
    res.body() = std::string(text) + "\n";
    res.prepare_payload();
    return res;
}

}  // namespace board::web
