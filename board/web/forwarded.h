// The caller behind trusted reverse proxies, from what they added to a
// request: the for= of Forwarded (RFC 7239) or, when the request has no
// Forwarded, X-Forwarded-For. Each proxy appends the address it took the
// request from, so the caller is the right-most address that is not itself
// a trusted proxy; what lies left of it is anybody's word. Pure code.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace board::web {

struct ForwardedFor {
    enum class Kind {
        none,       // no such header: the peer is the caller
        address,    // the caller's address, in its usual text
        malformed,  // a header the proxy could not have written, or no address where one must be
    } kind = Kind::none;
    std::string address;
};

// `forwarded` and `x_forwarded_for`: every field of that name, joined by
// commas in the order they came; `trusted` tells a trusted proxy's address.
ForwardedFor forwarded_for(std::string_view forwarded, std::string_view x_forwarded_for,
                           const std::function<bool(std::string_view address)>& trusted);

}  // namespace board::web
