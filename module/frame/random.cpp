#include "frame/module.h"

int64_t random_below_wide(int64_t n) {
    // A spread of 0 still takes its draw, as the classic formula does.
    if (n <= 0) {
        next_random();
        return 0;
    }
    if (n <= 32768) return random_below(static_cast<int32_t>(n));
    // Four draws of 15 bits give 60 evenly spread bits; values past the last
    // whole multiple of n are drawn again so every result is equally likely.
    constexpr uint64_t span = uint64_t{1} << 60;
    const uint64_t limit = span - span % static_cast<uint64_t>(n);
    for (;;) {
        uint64_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 15) | static_cast<uint64_t>(next_random() & 0x7fff);
        if (v < limit) return static_cast<int64_t>(v % static_cast<uint64_t>(n));
    }
}

int64_t random_index(int64_t n) {
    if (n > 32768) return random_below_wide(n);
    if (n <= 1) {
        next_random();
        return 0;
    }
    // One 15-bit value split into n runs of `run` values each; a value past
    // the last whole run is drawn again. Taking r / run keeps the high bits,
    // the generator's best, and gives the classic result whenever n divides
    // 32768.
    const int32_t run = 32768 / static_cast<int32_t>(n);
    const int32_t limit = run * static_cast<int32_t>(n);
    for (;;) {
        const int32_t r = next_random() & 0x7fff;
        if (r < limit) return r / run;
    }
}
