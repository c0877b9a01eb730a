/*
 * Appends the entries one behind the other, with used_ marking the first free byte, where finish()
 * puts the empty text.
 */
#include "editors/answer_writer.h"

#include <cstring>

AnswerWriter::AnswerWriter(char* out, std::size_t size) : out_(out), size_(size) {}

void AnswerWriter::add(const char* name, const char* value) {
    // For "A" and "12" the entry takes 5 bytes with its zero, and 6 must be free.
    const std::size_t n = std::strlen(name), v = std::strlen(value);
    // The entry, its zero byte and the empty text that ends the block.
    if (out_ == nullptr || used_ + n + 1 + v + 2 > size_) {
        complete_ = false;
        return;
    }
    std::memcpy(out_ + used_, name, n);
    out_[used_ + n] = '=';
    std::memcpy(out_ + used_ + n + 1, value, v);
    out_[used_ + n + 1 + v] = '\0';
    used_ += n + 1 + v + 1;
}

bool AnswerWriter::finish() {
    if (out_ != nullptr && used_ < size_) out_[used_] = '\0';
    return complete_;
}
