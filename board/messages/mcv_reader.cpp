/*
 * Turns the bytes of a compiled message file into a MessageTable, or into an error that starts
 * with the file name. The header is checked first, then the body's size and checksum, and the
 * entries are read in one pass after that. A Reader walks the bytes and returns false when a read
 * does not fit. The first fault ends the decoding, so no partly filled table is returned.
 */
#include "messages/mcv_reader.h"

#include <cstdint>
#include <vector>

#include "messages/entry_rules.h"
#include "messages/mcv_format.h"

namespace board::messages {

namespace {

// A cursor over the bytes that never moves past their end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t left() const { return bytes_.size() - pos_; }
    bool u8(uint8_t& v) {
        if (left() < 1) return false;
        v = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }
    // Low byte first, as put16 writes it: the bytes 34 12 give 0x1234. The length is checked
    // before the first byte is taken, so a failed read leaves the cursor where it was.
    bool u16(uint16_t& v) {
        uint8_t lo = 0, hi = 0;
        if (left() < 2 || !u8(lo) || !u8(hi)) return false;
        v = static_cast<uint16_t>(lo | (hi << 8));
        return true;
    }
    bool u32(uint32_t& v) {
        if (left() < 4) return false;
        v = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_++])) << shift;
        }
        return true;
    }
    // Compares the length with what is left before copying, so a damaged length cannot cause a
    // huge allocation. A length of 0 succeeds and gives an empty text.
    bool text(uint32_t length, std::string& out) {
        if (left() < length) return false;
        out.assign(bytes_.substr(pos_, length));
        pos_ += length;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

Failure refuse(const std::string& file_name, const std::string& what) {
    return failure(file_name + ": " + what);
}

}  // namespace

Result<MessageTable> decode_mcv(std::string_view bytes, std::string file_name) {
    if (bytes.size() < MCV_HEADER_SIZE || bytes.substr(0, MCV_MAGIC.size()) != MCV_MAGIC) {
        return refuse(file_name, "not a compiled message file");
    }
    // The size check above guarantees a full header, so the results of these reads are not tested.
    // They follow the order in which encode_mcv writes the fields.
    Reader header(bytes.substr(MCV_MAGIC.size(), MCV_HEADER_SIZE - MCV_MAGIC.size()));
    uint16_t version = 0, zero = 0;
    uint32_t count = 0, body_size = 0, checksum = 0;
    header.u16(version);
    header.u16(zero);
    header.u32(count);
    header.u32(body_size);
    header.u32(checksum);
    if (version != MCV_VERSION) {
        return refuse(file_name, "compiled file version " + std::to_string(version) +
                                     ", this board reads version " + std::to_string(MCV_VERSION));
    }
    if (zero != 0) return refuse(file_name, "damaged: unknown header flags");
    std::string_view body = bytes.substr(MCV_HEADER_SIZE);
    if (body.size() != body_size) {
        return refuse(file_name, "truncated or oversized: the body has " +
                                     std::to_string(body.size()) + " bytes, the header says " +
                                     std::to_string(body_size));
    }
    if (mcv_checksum(body) != checksum) return refuse(file_name, "damaged: checksum mismatch");
    // Every entry takes at least its head, so a count beyond this is a lie.
    if (count > body.size() / MCV_ENTRY_HEAD_SIZE) {
        return refuse(file_name,
                      "damaged: entry count " + std::to_string(count) + " does not fit the body");
    }

    Reader in(body);
    std::vector<Entry> entries;
    // The check above has tied count to the size of the body, so a damaged count cannot reserve
    // memory out of proportion to the file.
    entries.reserve(count);
    // Starting at 0 and demanding a larger number each time keeps the numbers positive, ascending
    // and unique: after 5, another 5 or a 3 is refused.
    int previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        std::string where = "entry " + std::to_string(i + 1);
        uint16_t number = 0;
        uint8_t letter = 0, pad = 0;
        uint32_t name_size = 0, text_size = 0, description_size = 0;
        Entry e;
        if (!in.u16(number) || !in.u8(letter) || !in.u8(pad) || !in.u32(name_size) ||
            !in.u32(text_size) || !in.u32(description_size) || !in.text(name_size, e.name) ||
            !in.text(text_size, e.text) || !in.text(description_size, e.description)) {
            return refuse(file_name, "damaged: " + where + " runs past the end of the file");
        }
        std::optional<EntryType> type = type_of_letter(static_cast<char>(letter));
        if (!type) return refuse(file_name, "damaged: " + where + " has an unknown type");
        e.number = number;
        e.type = *type;
        std::string problem = entry_problem(e);
        if (!problem.empty()) return refuse(file_name, "damaged: " + where + ": " + problem);
        if (e.number <= previous) {
            return refuse(file_name, "damaged: " + where + " is out of order or repeated");
        }
        previous = e.number;
        entries.push_back(std::move(e));
    }
    // The entries must use up the body exactly; a count that is too low shows up here.
    if (in.left() != 0) return refuse(file_name, "damaged: bytes after the last entry");
    return MessageTable(std::move(file_name), std::move(entries));
}

}  // namespace board::messages
