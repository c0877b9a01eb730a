// Records are stored without their trailing zero bytes and given back at
// full length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace board::records::detail {

// The record without its trailing zero bytes (empty for an all-zero record).
std::span<const std::uint8_t> trimmed(std::span<const std::uint8_t> record);
// Writes a stored record to `out` at full length, padding with zeros. Stored
// bytes beyond out.size() are dropped.
void fill_record(std::span<std::uint8_t> out, const void* stored, std::size_t stored_size);

}  // namespace board::records::detail
