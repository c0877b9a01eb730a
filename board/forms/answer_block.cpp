/*
 * Reads, writes and copies blocks of zero-ended entries inside a fixed area. The writer and the
 * copier keep whole entries only and clear the rest of the area, which supplies the empty text
 * that the reader stops at.
 */
#include "forms/answer_block.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace board::forms {

Answers read_answer_block(const void* area, std::size_t size) {
    Answers out;
    const char* bytes = static_cast<const char*>(area);
    std::size_t at = 0;
    while (area != nullptr && at < size) {
        const std::size_t n = strnlen(bytes + at, size - at);
        // When strnlen runs to the area's end it found no zero byte, so the entry is incomplete
        // and is dropped.
        if (n == 0 || at + n == size) break;  // the end, or an entry cut off by the area's end
        std::string_view entry(bytes + at, n);
        const std::size_t eq = entry.find('=');
        if (eq != std::string_view::npos)
            out.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        at += n + 1;
    }
    return out;
}

std::size_t write_answer_block(void* area, std::size_t size, const Answers& answers) {
    if (area == nullptr || size == 0) return 0;
    char* bytes = static_cast<char*>(area);
    std::size_t at = 0, written = 0;
    for (const auto& [name, value] : answers) {
        const std::size_t n = name.size() + 1 + value.size();
        // In 10 bytes, A=1 and B=2 take 4 each; a third needs 8 + 3 + 2 = 13, so writing stops,
        // and shorter entries after it are not tried.
        if (at + n + 2 > size) break;  // the entry, its zero and the block's end
        std::memcpy(bytes + at, name.data(), name.size());
        bytes[at + name.size()] = '=';
        std::memcpy(bytes + at + name.size() + 1, value.data(), value.size());
        bytes[at + n] = '\0';
        at += n + 1;
        ++written;
    }
    std::memset(bytes + at, 0, size - at);
    return written;
}

void copy_answer_block(void* area, std::size_t size, const char* source, std::size_t source_size) {
    if (area == nullptr || size == 0) return;
    char* bytes = static_cast<char*>(area);
    std::size_t at = 0;
    // One byte stays back for the empty text that ends the block; a null source gives an empty
    // block.
    const std::size_t limit = source == nullptr ? 0 : std::min(source_size, size - 1);
    while (at < limit) {
        const std::size_t n = strnlen(source + at, limit - at);
        if (n == 0 || at + n + 1 > limit) break;  // the end, or an entry that does not fit
        at += n + 1;
    }
    if (at > 0) std::memcpy(bytes, source, at);
    std::memset(bytes + at, 0, size - at);
}

}  // namespace board::forms
