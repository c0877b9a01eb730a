// What a UTF-8 terminal types, as the board's CP437. A character may arrive
// split over several reads: its first bytes wait for the rest. Characters
// CP437 has no place for, and bytes that are no UTF-8, become '?'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace board::lines {

class Utf8Input {
  public:
    std::string to_cp437(std::string_view bytes);

  private:
    void lead(unsigned char c, std::string& out);

    uint32_t code_point_ = 0;
    int missing_ = 0;      // continuation bytes still to come
    uint32_t lowest_ = 0;  // the least code point this length may carry
};

}  // namespace board::lines
