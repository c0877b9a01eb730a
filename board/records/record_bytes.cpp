#include "records/record_bytes.h"

#include <algorithm>
#include <cstring>

namespace board::records::detail {

std::span<const std::uint8_t> trimmed(std::span<const std::uint8_t> record) {
    std::size_t size = record.size();
    // Eight bytes at a time over the zero tail, which is most of a record.
    std::uint64_t word = 0;
    while (size >= sizeof word) {
        std::memcpy(&word, record.data() + size - sizeof word, sizeof word);
        if (word != 0) break;
        size -= sizeof word;
    }
    while (size > 0 && record[size - 1] == 0)
        --size;
    return record.first(size);
}

void fill_record(std::span<std::uint8_t> out, const void* stored, std::size_t stored_size) {
    const std::size_t copied = std::min(out.size(), stored_size);
    if (copied > 0) std::memcpy(out.data(), stored, copied);
    std::memset(out.data() + copied, 0, out.size() - copied);
}

}  // namespace board::records::detail
