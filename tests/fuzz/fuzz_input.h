// What the property-checking fuzz targets share: a broken property aborts,
// naming itself; an input's first 4 bytes seed the target's choices (how the
// stream is cut into reads, modes) and the rest is the stream itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace fuzz {

inline void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

struct SeededInput {
    std::uint32_t seed = 0;
    std::string_view stream;
};

// None for an input too short to hold a seed.
inline std::optional<SeededInput> seeded_input(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) return std::nullopt;
    SeededInput in;
    for (int i = 0; i < 4; ++i)
        in.seed = in.seed << 8 | bytes[i];
    in.stream = std::string_view(reinterpret_cast<const char*>(bytes) + 4, size - 4);
    return in;
}

}  // namespace fuzz
