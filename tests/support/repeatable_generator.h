// A board's generator replaced, for as long as this object lives, by the
// classic repeatable one (next = next * 1103515245 + 12345, giving
// (next / 65536) mod 32768), so that a test seeds it and knows every draw.
// The board's own generator cannot be made to repeat.
#pragma once

#include "host/board.h"

namespace testing_support {

class RepeatableGenerator {
  public:
    explicit RepeatableGenerator(board::Board& b);
    ~RepeatableGenerator();
    RepeatableGenerator(const RepeatableGenerator&) = delete;
    RepeatableGenerator& operator=(const RepeatableGenerator&) = delete;

  private:
    HostApi& api_;
    decltype(HostApi::seed_random) old_seed_;
    decltype(HostApi::next_random) old_next_;
};

}  // namespace testing_support
