#include "control/record_dump.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace board::control {

namespace {

// About this much text a piece: small enough that memory stays flat and a
// reader who stops holds little, large enough that the pieces' own cost
// stays small.
constexpr std::size_t PIECE_BYTES = 32 * 1024;

}  // namespace

RecordDump::RecordDump(const std::filesystem::path& dir, const std::string& name)
    : snapshot_(dir, name),
      per_piece_(std::max<std::size_t>(
          1, PIECE_BYTES / (2 * static_cast<std::size_t>(snapshot_.record_length()) + 1))) {}

Result<bool> RecordDump::next(std::string& out) {
    if (done_) return false;
    std::vector<records::Record> piece;
    bool more = false;
    try {
        more = snapshot_.read_piece(per_piece_, piece);
    } catch (const records::Error& e) {
        done_ = true;
        return failure(e.what());
    }
    static constexpr char digits[] = "0123456789abcdef";
    for (const auto& record : piece) {
        for (std::uint8_t b : record) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        out += '\n';
    }
    done_ = !more;
    return more;
}

}  // namespace board::control
