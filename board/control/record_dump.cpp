#include "control/record_dump.h"

#include <algorithm>
#include <optional>

namespace board::control {

namespace {

// About this much text a piece: small enough to read within a turn, large
// enough that the pieces' own cost stays small.
constexpr std::size_t PIECE_BYTES = 32 * 1024;

}  // namespace

RecordDump::RecordDump(records::Store& store, const std::string& name) : store_(store) {
    // A name that is no record file reads as one that is missing, whatever
    // the database says of it.
    std::optional<int> length;
    try {
        length = store.stored_record_length(name);
    } catch (const records::Error&) {
    }
    if (!length) throw records::Error(name + ": no such record file");
    handle_ = store.open_handle(name, *length);
    per_piece_ =
        std::max<std::size_t>(1, PIECE_BYTES / (2 * static_cast<std::size_t>(*length) + 1));
    try {
        last_ = store.last_record_id(handle_);
    } catch (...) {
        store.close_handle(handle_);
        throw;
    }
}

RecordDump::~RecordDump() {
    try {
        store_.close_handle(handle_);
    } catch (const records::Error&) {
        // The database was closed meanwhile: nothing is left to release.
    }
}

Result<bool> RecordDump::next(std::string& out) {
    if (done_) return false;
    std::vector<records::Record> piece;
    try {
        after_ = store_.read_piece(handle_, after_, last_, per_piece_, piece);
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
    done_ = piece.size() < per_piece_ || after_ >= last_;
    return !done_;
}

}  // namespace board::control
