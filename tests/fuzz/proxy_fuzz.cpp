// Feeds arbitrary bytes to the PROXY header parser as a front end reads a
// connection, and checks what must hold whatever a proxy (or anybody on a
// trusted address) sends.
//
// The input is the stream. Read `more` bytes at a time, the parser never
// asks for a byte past the header, and reaches the verdict it reaches on the
// whole stream; a whole header is within its bound and names a caller by an
// address in its usual text.
#include "core/ip_network.h"
#include "fuzz_input.h"
#include "lines/proxy_header.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using board::lines::parse_proxy_header;
using board::lines::PROXY_HEADER_LIMIT;
using board::lines::ProxyParse;

namespace {
using fuzz::check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(bytes), size);

    const auto whole = parse_proxy_header(stream);
    if (whole.state == ProxyParse::complete) {
        check(whole.size <= stream.size() && whole.size <= PROXY_HEADER_LIMIT,
              "a header within the stream and its bound");
        if (whole.source) {
            const auto a = board::parse_ip(*whole.source);
            check(a && board::ip_text(*a) == *whole.source, "the caller in its usual text");
        }
    }
    if (whole.state == ProxyParse::incomplete) check(whole.more > 0, "more asked for");

    // As the front end reads: only what the parser asks for.
    std::size_t read = 0;
    auto step = parse_proxy_header(stream.substr(0, 0));
    while (step.state == ProxyParse::incomplete) {
        check(step.more > 0, "more asked for");
        if (read + step.more > stream.size()) break;
        read += step.more;
        step = parse_proxy_header(stream.substr(0, read));
    }
    if (step.state == ProxyParse::incomplete) {
        // The stream ends within what the header still needs.
        check(whole.state != ProxyParse::complete, "no header the reading could not reach");
        return 0;
    }
    check(step.state == whole.state, "the same verdict read in steps");
    if (step.state == ProxyParse::complete) {
        check(step.size == read, "not a byte past the header");
        check(step.size == whole.size && step.source == whole.source, "the same header");
    }
    return 0;
}
