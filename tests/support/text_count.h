// How often a text stands in another (audit lines, transcripts).
#pragma once

#include <cstddef>
#include <string_view>

namespace testing_support {

inline std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos;
         at = text.find(what, at + 1))
        ++n;
    return n;
}

}  // namespace testing_support
