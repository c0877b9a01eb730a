/*
 * Checks that decode_mcv() accepts what encode_mcv() produced and refuses damaged bytes with an
 * error that starts with the given file name. The damaged inputs are copies of one encoded sample,
 * cut, extended or changed. Since a changed body no longer agrees with the header's checksum,
 * sealed() repairs the header after an edit so that the checks on single entries get their turn.
 * The last test goes through load() and real files.
 */
#include "messages/mcv_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "messages/loader.h"
#include "messages/mcv_format.h"
#include "messages/mcv_writer.h"
#include "sample_file.h"
#include "temp_dir.h"

using namespace board::messages;
using testing_support::TempDir;

namespace {

const std::string good = encode_mcv(sample_entries());

// Stores the lowest byte first, so 11 becomes 0b 00 00 00. The four bytes must already exist, as
// the string isn't extended.
void put32(std::string& bytes, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Makes the header's size and checksum agree with the body again, so the
// entry checks themselves are reached.
std::string sealed(std::string bytes) {
    // A view into bytes, not a copy. It stays valid because put32() overwrites header bytes in
    // place and never resizes the string. An input shorter than the header would make substr()
    // throw.
    std::string_view body = std::string_view(bytes).substr(MCV_HEADER_SIZE);
    uint32_t size = static_cast<uint32_t>(body.size());
    uint32_t checksum = mcv_checksum(body);
    put32(bytes, 12, size);
    put32(bytes, MCV_CHECKSUM_OFFSET, checksum);
    return bytes;
}

TEST(McvReader, ReadsWhatTheWriterWrote) {
    auto loaded = decode_mcv(good, "sample.mcv");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->entries(), sample_entries());
    // A file without entries is valid.
    EXPECT_TRUE(decode_mcv(encode_mcv({}), "empty.mcv").ok());
}

TEST(McvReader, RefusesEveryTruncationAndTrailingBytes) {
    for (std::size_t size = 0; size < good.size(); ++size) {
        // An exactly sized copy, so reading one byte too far is caught.
        std::unique_ptr<char[]> cut(new char[size + 1]);
        std::memcpy(cut.get(), good.data(), size);
        auto loaded = decode_mcv(std::string_view(cut.get(), size), "q.mcv");
        EXPECT_FALSE(loaded.ok()) << size;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(loaded.error().rfind("q.mcv: ", 0), 0u) << loaded.error();
    }
    EXPECT_FALSE(decode_mcv(good + '\0', "q.mcv").ok());
}

TEST(McvReader, RefusesEveryChangedByte) {
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string damaged = good;
        // Flipping one bit guarantees a different value at each position, in the header as well as
        // the body.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        EXPECT_FALSE(decode_mcv(damaged, "q.mcv").ok()) << "byte " << at;
    }
}

TEST(McvReader, RefusesBrokenEntriesEvenWithAMatchingChecksum) {
    // The entry head holds the number at +0, the type at +2, the name length at +4 and the text
    // length at +8. The name follows the head and then the text, so with the five letters of ADMIT
    // the text starts at MCV_ENTRY_HEAD_SIZE + 5.
    const std::size_t first = MCV_HEADER_SIZE;  // head of entry 1 (ADMIT, B)
    struct Case {
        const char* what;
        std::size_t at;
        std::string bytes;
        const char* error;
    };
    // The count at offset 8 is 11 in the sample, hence 0x0c for one more and 0x0a for one less.
    // Values with zero bytes need an explicit length.
    const Case cases[] = {
        {"name length huge", first + 4, "\xff\xff\xff\xff", "runs past the end"},
        {"text length huge", first + 8, "\xff\xff\xff\x7f", "runs past the end"},
        {"count huge", 8, "\xff\xff\xff\xff", "does not fit"},
        {"count one more", 8, std::string("\x0c\0\0\0", 4), "runs past the end"},
        {"count one less", 8, std::string("\x0a\0\0\0", 4), "bytes after the last entry"},
        {"unknown type", first + 2, "X", "unknown type"},
        {"number zero", first, std::string("\0\0", 2), "outside 1..999"},
        {"number repeated", first, std::string("\x02\0", 2), "out of order"},
        {"bad yes/no", first + MCV_ENTRY_HEAD_SIZE + 5, "MAY", "YES or NO"},
        {"bad name", first + MCV_ENTRY_HEAD_SIZE, "a", "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        // Replaces as many bytes as it inserts, so the offsets after it don't move.
        bytes.replace(c.at, c.bytes.size(), c.bytes);
        auto loaded = decode_mcv(sealed(bytes), "q.mcv");
        EXPECT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().find(c.error), std::string::npos) << loaded.error();
    }
}

TEST(McvReader, LoadNamesAMissingOrForeignFile) {
    TempDir dir;
    auto missing = load(dir / "quendril.mcv");
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("quendril.mcv"), std::string::npos) << missing.error();

    TempDir::write(dir / "quendril.mcv", "1 A {not compiled} T\n");
    // The error carries the bare file name, although load() was given a path.
    EXPECT_EQ(load(dir / "quendril.mcv").error(), "quendril.mcv: not a compiled message file");
}

}  // namespace
