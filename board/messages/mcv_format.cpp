/*
 * Hashes the body byte by byte in wrapping 32-bit arithmetic.
 */
#include "messages/mcv_format.h"

namespace board::messages {

uint32_t mcv_checksum(std::string_view body) {
    uint32_t hash = 2166136261u;
    for (char c : body) {
        // The cast keeps bytes from 0x80 up from sign-extending into the high bits.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace board::messages
