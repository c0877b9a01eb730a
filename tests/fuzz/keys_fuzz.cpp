// Feeds arbitrary bytes, cut into arbitrary reads, to the form key decoder,
// and checks what must hold whatever a caller types.
//
// The first 4 bytes seed the chunking and the times of the reads; the rest
// is the stream. Reads that all come within ESCAPE_WAIT_MS of the first one
// never drop a waiting ESC, so they must give the keys of one read of the
// whole stream; reads spread over longer times may drop a sequence, but
// never make keys of bytes that were not sent.
#include "forms/keys.h"
#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace board::forms;

namespace {

using fuzz::check;

std::size_t count_of(std::string_view bytes, char a, char b) {
    std::size_t n = 0;
    for (char c : bytes)
        n += c == a || c == b;
    return n;
}

// What holds of the keys of any stretch of bytes, whatever came before it.
void check_keys(const std::vector<Key>& keys, std::string_view bytes) {
    check(keys.size() <= bytes.size(), "no more keys than bytes");
    std::size_t enters = 0;
    std::size_t at = 0;  // where the next character key must be found in `bytes`
    for (const Key& k : keys) {
        if (k.kind != KeyKind::Char) {
            check(k.ch == 0, "only a character key carries a byte");
            enters += k.kind == KeyKind::Enter;
            continue;
        }
        const auto b = static_cast<unsigned char>(k.ch);
        check(b >= 0x20 && b != 0x7f, "a character key is no control byte");
        // The characters are bytes of the stream, in its order.
        at = bytes.find(k.ch, at);
        check(at != std::string_view::npos, "a character key is a byte sent");
        ++at;
    }
    check(enters <= count_of(bytes, '\r', '\n'), "an Enter for a CR or LF only");
}

struct Run {
    std::vector<Key> keys;
    bool waiting = false;
};

// Feeds `stream` in reads whose sizes and times come from `rng`; `spread`
// is the longest step between reads, in milliseconds.
Run run(std::string_view stream, std::minstd_rand& rng, std::int64_t spread) {
    KeyDecoder decoder;
    Run r;
    std::int64_t now = 1000;
    std::size_t at = 0;
    while (at < stream.size()) {
        const std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % 16);
        const std::string_view chunk = stream.substr(at, n);
        at += n;
        const std::vector<Key> keys = decoder.feed(chunk, now);
        check_keys(keys, chunk);
        r.keys.insert(r.keys.end(), keys.begin(), keys.end());
        if (spread > 0) {
            now += static_cast<std::int64_t>(rng() % static_cast<std::uint32_t>(spread + 1));
            decoder.tick(now);
        }
    }
    r.waiting = decoder.waiting();
    // Once the wait has passed, nothing is left waiting.
    decoder.tick(now + KeyDecoder::ESCAPE_WAIT_MS);
    check(!decoder.waiting(), "a waiting sequence is dropped after the wait");
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto input = fuzz::seeded_input(bytes, size);
    if (!input) return 0;
    const std::uint32_t seed = input->seed;
    const std::string_view stream = input->stream;

    KeyDecoder whole;
    const std::vector<Key> at_once = whole.feed(stream, 1000);
    check_keys(at_once, stream);

    // Every read within the wait of the first: the same keys as one read.
    std::minstd_rand rng(seed);
    const std::int64_t step =
        static_cast<std::int64_t>(stream.size() > 1 ? (KeyDecoder::ESCAPE_WAIT_MS - 1) /
                                                          static_cast<std::int64_t>(stream.size())
                                                    : 0);
    const Run quick = run(stream, rng, step);
    check(quick.keys == at_once, "keys independent of the reads");
    check(quick.waiting == whole.waiting(), "waiting independent of the reads");

    // Reads far apart: a sequence may be dropped, and what is left still holds.
    std::minstd_rand slow_rng(seed);
    const Run slow = run(stream, slow_rng, 2 * KeyDecoder::ESCAPE_WAIT_MS);
    check_keys(slow.keys, stream);
    return 0;
}
