// Feeds arbitrary bytes, cut into arbitrary reads, to the telnet protocol and
// the line assembler, and checks what must hold whatever a client sends.
//
// The first 4 bytes seed the chunking and the assembler's modes; the rest is
// the stream. The same stream is also fed in one read: the data, the reported
// state and the lines must not depend on the chunking.
#include "fuzz_input.h"
#include "lines/line_assembler.h"
#include "telnet/codes.h"
#include "telnet/protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace board::telnet;
using board::lines::Echo;
using board::lines::LineAssembler;

namespace {

using fuzz::check;

bool printable(const std::string& s) {
    for (char c : s)
        if (c < 0x21 || c > 0x7E) return false;
    return true;
}

void check_state(const Protocol& p) {
    const WindowSize size = p.window_size();
    check(size.width >= min_width && size.width <= max_width, "window width in range");
    check(size.height >= min_height && size.height <= max_height, "window height in range");
    check(p.terminal_type().size() <= max_terminal_type, "terminal type capped");
    check(printable(p.terminal_type()), "terminal type printable");
}

// IACs come in pairs, every LF follows a CR, and outside binary mode every CR
// is followed by LF or NUL.
void check_encoded(const std::string& e, bool binary) {
    for (std::size_t i = 0; i < e.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(e[i]);
        const bool has_next = i + 1 < e.size();
        if (b == cmd::IAC) {
            check(has_next && static_cast<std::uint8_t>(e[i + 1]) == cmd::IAC, "IAC doubled");
            ++i;
        } else if (e[i] == '\n') {
            check(i > 0 && e[i - 1] == '\r', "LF after CR");
        } else if (e[i] == '\r' && !binary) {
            check(has_next && (e[i + 1] == '\n' || e[i + 1] == '\0'), "CR followed by LF or NUL");
        }
    }
}

struct Result {
    std::string data;
    std::vector<std::string> lines;
    std::string raw;
    WindowSize size;
    std::string terminal_type;
    bool binary_in = false;
    bool binary_out = false;
    bool echoing = false;
};

// Feeds `stream` in reads whose sizes come from `rng` (one read when rng is null).
Result run(std::string_view stream, std::minstd_rand* rng, std::uint32_t modes) {
    Protocol p;
    LineAssembler lines(modes % 300);
    lines.set_echo(static_cast<Echo>((modes >> 9) % 3));
    lines.set_raw((modes >> 11) & 1);
    Result r;
    const std::string opening = p.take_output();
    check(opening.size() == 21, "seven opening offers");

    std::size_t at = 0;
    while (at < stream.size()) {
        std::size_t n = stream.size() - at;
        if (rng) n = std::min<std::size_t>(n, 1 + (*rng)() % 64);
        const std::string_view chunk = stream.substr(at, n);
        at += n;

        const std::string data = p.receive(chunk);
        check(data.size() <= chunk.size(), "no more data than bytes read");
        const std::string out = p.take_output();
        check(out.size() <= 3 * chunk.size() + Protocol::ayt_reply.size(),
              "replies bounded by the request bytes");
        check_state(p);
        while (p.poll_event()) {
        }

        lines.feed(data);
        check(lines.partial().size() <= lines.max_length(), "partial line capped");
        const std::string echo = lines.take_echo();
        check(echo.size() <= 3 * data.size(), "echo bounded");
        const std::string raw = lines.take_raw();
        check(raw.size() <= data.size(), "raw bounded");
        r.raw += raw;
        while (auto line = lines.next_line()) {
            check(line->size() <= lines.max_length(), "line capped");
            for (char c : *line) {
                const auto b = static_cast<std::uint8_t>(c);
                check(b >= 0x20 && b != 0x7F, "no control bytes in a line");
            }
            r.lines.push_back(std::move(*line));
        }
        check_encoded(p.encode(data), p.binary_out());
        r.data += data;
    }
    r.size = p.window_size();
    r.terminal_type = p.terminal_type();
    r.binary_in = p.binary_in();
    r.binary_out = p.binary_out();
    r.echoing = p.echoing();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto input = fuzz::seeded_input(bytes, size);
    if (!input) return 0;
    const std::uint32_t seed = input->seed;
    const std::string_view stream = input->stream;

    std::minstd_rand rng(seed);
    const Result chunked = run(stream, &rng, seed);
    const Result whole = run(stream, nullptr, seed);
    check(chunked.data == whole.data, "data independent of chunking");
    check(chunked.lines == whole.lines, "lines independent of chunking");
    check(chunked.raw == whole.raw, "raw bytes independent of chunking");
    check(chunked.size == whole.size, "window size independent of chunking");
    check(chunked.terminal_type == whole.terminal_type, "terminal type independent of chunking");
    check(chunked.binary_in == whole.binary_in && chunked.binary_out == whole.binary_out &&
              chunked.echoing == whole.echoing,
          "modes independent of chunking");
    return 0;
}
