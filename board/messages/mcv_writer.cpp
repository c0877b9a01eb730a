/*
 * Builds the compiled file in one string: the magic, a header with two placeholders, then the
 * entries. Body size and checksum are known only once the body is written, so they are patched in
 * afterwards. Integers are stored low byte first, the order decode_mcv reads.
 */
#include "messages/mcv_writer.h"

#include <algorithm>
#include <cstdint>

#include "messages/mcv_format.h"

namespace board::messages {

namespace {

void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((v >> shift) & 0xff);
}

void patch32(std::string& out, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string encode_mcv(std::vector<Entry> entries) {
    // decode_mcv refuses numbers that do not ascend, so the order is part of the format.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.number < b.number; });
    std::string out(MCV_MAGIC);
    put16(out, MCV_VERSION);
    put16(out, 0);
    put32(out, static_cast<uint32_t>(entries.size()));
    put32(out, 0);  // body size, patched below
    put32(out, 0);  // checksum, patched below
    for (const Entry& e : entries) {
        put16(out, static_cast<uint16_t>(e.number));
        out += letter_of(e.type);
        out += '\0';
        put32(out, static_cast<uint32_t>(e.name.size()));
        put32(out, static_cast<uint32_t>(e.text.size()));
        put32(out, static_cast<uint32_t>(e.description.size()));
        out += e.name;
        out += e.text;
        out += e.description;
    }
    // This view stays valid because patch32 overwrites bytes in place and does not grow the
    // string. The patched fields lie before the body, so they do not alter its checksum.
    std::string_view body = std::string_view(out).substr(MCV_HEADER_SIZE);
    patch32(out, MCV_BODY_SIZE_OFFSET, static_cast<uint32_t>(body.size()));
    patch32(out, MCV_CHECKSUM_OFFSET, mcv_checksum(body));
    return out;
}

}  // namespace board::messages
