// The answers of the HTTP listener: a page, or an error, with the headers
// every answer carries (a strict Content-Security-Policy, no sniffing, no
// framing, no server name or version).
#pragma once

#include "web/routes.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>
#include <string_view>

namespace board::web {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

// `body` with its type; for HEAD the headers only, the length as for GET.
Response page_response(unsigned version, bool keep_alive, bool head, std::string_view type,
                       std::string body, bool no_store);
// 4xx and 5xx: a line of text.
Response error_response(unsigned version, unsigned status, std::string_view text);

// What every HTTPS answer carries besides: browsers are to keep to HTTPS for
// this board for a year.
constexpr const char* HSTS_HEADER = "Strict-Transport-Security";
constexpr const char* HSTS_VALUE = "max-age=31536000";

}  // namespace board::web
