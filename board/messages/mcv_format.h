// NAME.mcv, the compiled message file. Integers are little-endian.
//
//   header, 20 bytes
//      0  4  magic "LMCV"
//      4  2  version, 1
//      6  2  zero
//      8  4  number of entries
//     12  4  size of the body in bytes; the file is exactly header + body
//     16  4  FNV-1a 32-bit checksum of the body
//   body: the entries in ascending number order, each
//      0  2  number, 1..999
//      2  1  type letter: B K S N T F
//      3  1  zero
//      4  4  length of the name
//      8  4  length of the text
//     12  4  length of the description
//     16     the name, the text and the description, without terminators
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace board::messages {

constexpr std::string_view MCV_MAGIC = "LMCV";
constexpr uint16_t MCV_VERSION = 1;
// Where each header field lies; the reader and writer go by these.
constexpr std::size_t MCV_VERSION_OFFSET = 4;
constexpr std::size_t MCV_FLAGS_OFFSET = 6;
constexpr std::size_t MCV_COUNT_OFFSET = 8;
constexpr std::size_t MCV_BODY_SIZE_OFFSET = 12;
constexpr std::size_t MCV_CHECKSUM_OFFSET = 16;
constexpr std::size_t MCV_HEADER_SIZE = 20;
constexpr std::size_t MCV_ENTRY_HEAD_SIZE = 16;

// The layout above is the file's: every field follows the one before it
// without a gap, and a change here must come with a new version.
static_assert(MCV_MAGIC.size() == MCV_VERSION_OFFSET);
static_assert(MCV_VERSION_OFFSET + 2 == MCV_FLAGS_OFFSET);
static_assert(MCV_FLAGS_OFFSET + 2 == MCV_COUNT_OFFSET);
static_assert(MCV_COUNT_OFFSET + 4 == MCV_BODY_SIZE_OFFSET);
static_assert(MCV_BODY_SIZE_OFFSET + 4 == MCV_CHECKSUM_OFFSET);
static_assert(MCV_CHECKSUM_OFFSET + 4 == MCV_HEADER_SIZE && MCV_HEADER_SIZE == 20);
// A compiled file larger than this is refused unread.
constexpr std::size_t MCV_MAX_FILE_SIZE = 64u << 20;

uint32_t mcv_checksum(std::string_view body);

}  // namespace board::messages
