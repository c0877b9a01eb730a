// Feeds arbitrary bytes, cut into arbitrary reads, to the UTF-8 input of a
// caller's line, and checks what must hold whatever a terminal types.
//
// The first 4 bytes seed the chunking; the rest is the stream. The reads must
// give what one read of the whole stream gives, and the stream taken as CP437
// text, sent as UTF-8 and typed back, must come back as it was.
#include "fuzz_input.h"
#include "lines/cp437.h"
#include "lines/utf8_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

using board::lines::cp437_to_utf8;
using board::lines::Utf8Input;

namespace {

using fuzz::check;

// The ASCII bytes of `text` but '?', which stands in for what CP437 lacks.
std::string ascii_of(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x80 && c != '?') out += c;
    return out;
}

std::size_t count_at_least(std::string_view text, unsigned char low) {
    std::size_t n = 0;
    for (char c : text)
        n += static_cast<unsigned char>(c) >= low;
    return n;
}

// What holds of the CP437 text of a stretch of bytes; `carried` is 1 when a
// character begun before it may end in it (counting once, as '?' when cut
// short), else 0.
void check_text(std::string_view out, std::string_view in, std::size_t carried) {
    check(out.size() <= in.size() + carried, "no more characters than bytes");
    // Every character above ASCII needs a lead byte of its own.
    check(count_at_least(out, 0x80) <= count_at_least(in, 0xC0) + carried,
          "a lead byte for each character");
}

std::string chunked(std::string_view stream, std::minstd_rand& rng) {
    Utf8Input input;
    std::string out;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % 8);
        const std::string_view chunk = stream.substr(at, n);
        at += n;
        const std::string text = input.to_cp437(chunk);
        check_text(text, chunk, 1);
        out += text;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto input = fuzz::seeded_input(bytes, size);
    if (!input) return 0;
    const std::uint32_t seed = input->seed;
    const std::string_view stream = input->stream;

    const std::string whole = Utf8Input().to_cp437(stream);
    check_text(whole, stream, 0);
    // ASCII passes as it is: none is lost, none is made up.
    check(ascii_of(whole) == ascii_of(stream), "ASCII bytes kept, and no other made ASCII");

    std::minstd_rand rng(seed);
    check(chunked(stream, rng) == whole, "text independent of the reads");

    // Any CP437 text survives the way to a UTF-8 terminal and back.
    const std::string utf8 = cp437_to_utf8(stream);
    check(Utf8Input().to_cp437(utf8) == stream, "CP437 through UTF-8 and back");
    std::minstd_rand utf8_rng(seed);
    check(chunked(utf8, utf8_rng) == stream, "CP437 through UTF-8 and back, in reads");
    return 0;
}
