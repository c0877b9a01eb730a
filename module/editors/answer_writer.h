// Writes a form's answer block, NAME=value texts each ended by a zero byte and
// the run ended by an empty one, into a buffer of fixed size.
#pragma once

#include <cstddef>

class AnswerWriter {
  public:
    AnswerWriter(char* out, std::size_t size);
    // One entry; an entry that does not fit whole (with room left for the
    // block's end) is left out.
    void add(const char* name, const char* value);
    // Ends the block; false when some entry was left out.
    bool finish();

  private:
    char* out_;
    std::size_t size_;
    std::size_t used_ = 0;
    bool complete_ = true;
};
