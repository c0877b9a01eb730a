// The answer block of a form: NAME=value texts, each ended by a zero byte, the
// run ended by an empty one. Read from and written into a module's answer
// area, never past its size.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace board::forms {

using Answers = std::vector<std::pair<std::string, std::string>>;  // name, value

// The entries of the block in the area; reading stops at the empty text or
// at the end of the area. Texts without '=' are skipped.
Answers read_answer_block(const void* area, std::size_t size);

// Writes the block into the area: whole entries while they fit, then the
// empty text. Returns the number of entries written.
std::size_t write_answer_block(void* area, std::size_t size, const Answers& answers);

// Copies a block (ended by its empty text) into the area in the same way,
// reading at most `source_size` bytes of the source.
void copy_answer_block(void* area, std::size_t size, const char* source, std::size_t source_size);

}  // namespace board::forms
