// count_records against the step loop it replaces (STEP_FIRST, then STEP_NEXT
// until 0) on random player files: the same count, the same buffer, and the
// handle left in the same state for whatever comes next.
#include "frame/module.h"
#include "records/store.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using testing_support::TestBoard;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One record of a layout: its user-id and a few bytes somewhere behind it (a
// byte at the very end included), so a buffer filled short shows.
struct Entry {
    std::string id;
    std::size_t tail_at = 0;  // 0: no tail
    std::uint8_t tail = 0;
};

Bytes record_of(const Entry& e) {
    Bytes r(PLAYER_RECORD_LENGTH, 0);
    std::memcpy(r.data(), e.id.data(), e.id.size());
    if (e.tail_at != 0) r[e.tail_at] = e.tail;
    return r;
}

// What a caller sees of the handle once the file has been counted.
struct Seen {
    std::int64_t count = 0;
    Bytes buffer;
    int deleted = 0;  // delete_record right after: the current record goes
    int next = 0;     // STEP_NEXT after a record was appended through another handle
    Bytes next_buffer;
    int first = 0;  // STEP_FIRST then
    Bytes first_buffer;
    std::uint64_t file_digest = 0;  // every record afterwards, in physical order
};

// The file, in physical order, folded into one number (FNV-1a).
std::uint64_t digest_of_file() {
    RecordFile all = open_file(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
    select_file(all);
    Bytes r(PLAYER_RECORD_LENGTH);
    std::uint64_t d = 1469598103934665603ull;
    for (int got = step_record(r.data(), STEP_FIRST); got != 0;
         got = step_record(r.data(), STEP_NEXT)) {
        for (std::uint8_t b : r)
            d = (d ^ b) * 1099511628211ull;
        d = (d ^ 0xFF) * 1099511628211ull;  // a record boundary
    }
    restore_file();
    close_file(all);
    return d;
}

class PlayerCount : public ::testing::Test {
  protected:
    void SetUp() override { t.start_lumbola(); }

    // Writes the layout, stands a fresh handle on record `stand_on` (-1: it
    // never read), counts by the service or by the loop, and looks on.
    Seen count(const std::vector<Entry>& layout, std::int64_t stand_on, bool by_service) {
        t.board().store().replace_all(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH, {});
        Seen seen;
        t.board().call(0, 0, [&] {
            RecordFile h = open_file(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
            select_file(h);
            for (const Entry& e : layout)
                insert_record(record_of(e).data());
            restore_file();
            close_file(h);
        });
        t.board().call(0, 0, [&] {
            RecordFile h = open_file(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
            RecordFile other = open_file(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH);
            seen.buffer.assign(PLAYER_RECORD_LENGTH, 0xA5);  // shows a buffer left alone
            select_file(h);
            if (stand_on >= 0) {
                step_record(seen.buffer.data(), STEP_FIRST);
                for (std::int64_t i = 0; i < stand_on; ++i)
                    step_record(seen.buffer.data(), STEP_NEXT);
            }
            if (by_service) {
                seen.count = count_records(seen.buffer.data());
            } else {
                for (int got = step_record(seen.buffer.data(), STEP_FIRST); got != 0;
                     got = step_record(seen.buffer.data(), STEP_NEXT))
                    ++seen.count;
            }
            seen.deleted = delete_record();
            select_file(other);
            insert_record(record_of({"Newcomer", PLAYER_RECORD_LENGTH - 1, 7}).data());
            restore_file();
            seen.next_buffer.assign(PLAYER_RECORD_LENGTH, 0x5A);
            seen.next = step_record(seen.next_buffer.data(), STEP_NEXT);
            seen.first_buffer.assign(PLAYER_RECORD_LENGTH, 0x5A);
            seen.first = step_record(seen.first_buffer.data(), STEP_FIRST);
            restore_file();
            close_file(other);
            close_file(h);
            seen.file_digest = digest_of_file();
        });
        return seen;
    }

    void expect_same(const std::vector<Entry>& layout, std::int64_t stand_on) {
        const Seen loop = count(layout, stand_on, false);
        const Seen service = count(layout, stand_on, true);
        EXPECT_EQ(service.count, static_cast<std::int64_t>(layout.size()));
        EXPECT_EQ(loop.count, service.count);
        EXPECT_TRUE(loop.buffer == service.buffer) << "the buffers differ";
        EXPECT_EQ(loop.deleted, service.deleted);
        EXPECT_EQ(loop.next, service.next);
        EXPECT_TRUE(loop.next_buffer == service.next_buffer) << "the next steps differ";
        EXPECT_EQ(loop.first, service.first);
        EXPECT_TRUE(loop.first_buffer == service.first_buffer) << "the first steps differ";
        EXPECT_EQ(loop.file_digest, service.file_digest);
    }

    TestBoard t;
};

enum class Shape { Empty, CounterOnly, CounterFirst, CounterNotFirst, NoCounter };

// A random file of that shape; entries come from a few ids, so most repeat.
std::vector<Entry> random_layout(std::mt19937& rng, Shape shape, std::size_t entries) {
    static const char* const ids[] = {"Alice", "Bob", "Carol", "Dave", "Player0999"};
    std::vector<Entry> layout;
    if (shape == Shape::Empty) return layout;
    if (shape == Shape::CounterFirst || shape == Shape::CounterOnly)
        layout.push_back({COUNTER_USER_ID});
    if (shape == Shape::CounterOnly) return layout;
    for (std::size_t i = 0; i < entries; ++i) {
        Entry e{ids[rng() % std::size(ids)]};
        if (rng() % 3 == 0) {
            e.tail_at = rng() % 2 == 0
                            ? PLAYER_RECORD_LENGTH - 1
                            : USER_ID_SIZE + rng() % (PLAYER_RECORD_LENGTH - USER_ID_SIZE);
            e.tail = static_cast<std::uint8_t>(1 + rng() % 255);
        }
        layout.push_back(e);
    }
    if (shape == Shape::CounterNotFirst) {
        const std::size_t at = 1 + rng() % layout.size();
        layout.insert(layout.begin() + static_cast<std::ptrdiff_t>(at), Entry{COUNTER_USER_ID});
    }
    return layout;
}

}  // namespace

TEST_F(PlayerCount, ServiceLeavesWhatTheStepLoopLeavesOnRandomFiles) {
    std::mt19937 rng(20260614);
    for (Shape shape : {Shape::Empty, Shape::CounterOnly, Shape::CounterFirst,
                        Shape::CounterNotFirst, Shape::NoCounter}) {
        for (int round = 0; round < 6; ++round) {
            const auto layout = random_layout(rng, shape, 1 + rng() % 40);
            // Never read, or standing on a random record (a walk may be going).
            const std::int64_t stand_on = layout.empty() || round % 2 == 0
                                              ? -1
                                              : static_cast<std::int64_t>(rng() % layout.size());
            SCOPED_TRACE("shape " + std::to_string(static_cast<int>(shape)) + ", " +
                         std::to_string(layout.size()) + " records, standing on " +
                         std::to_string(stand_on));
            expect_same(layout, stand_on);
        }
    }
}

TEST_F(PlayerCount, ServiceLeavesWhatTheStepLoopLeavesOnALargeFile) {
    std::mt19937 rng(7);
    const auto layout = random_layout(rng, Shape::CounterFirst, 100000);
    expect_same(layout, -1);
    expect_same(layout, 99999);
}

TEST_F(PlayerCount, CountPlayersCountsEntriesBehindTheFirstAndHoldsTheLast) {
    struct Case {
        std::vector<Entry> layout;
        std::int32_t players;
    };
    const Case cases[] = {{{}, 0},
                          {{{COUNTER_USER_ID}}, 0},
                          {{{COUNTER_USER_ID}, {"Alice"}, {"Bob", 20, 9}}, 2},
                          {{{"Alice"}, {COUNTER_USER_ID}, {"Alice"}}, 2}};
    for (const Case& c : cases) {
        std::vector<board::records::Record> records;
        for (const Entry& e : c.layout)
            records.push_back(record_of(e));
        t.board().store().replace_all(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH, records);
        Bytes held;
        std::int32_t players = -1;
        t.board().call(0, 0, [&] {
            std::memset(player_buffer, 0, PLAYER_RECORD_LENGTH);
            players = count_players();
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(player_buffer);
            held.assign(bytes, bytes + PLAYER_RECORD_LENGTH);
        });
        EXPECT_EQ(players, c.players);
        if (!c.layout.empty()) {
            EXPECT_TRUE(held == record_of(c.layout.back()));
        }
    }
}

TEST_F(PlayerCount, RefusesWithoutASelectedFileOrABuffer) {
    Bytes buffer(PLAYER_RECORD_LENGTH);
    std::int64_t unselected = 0;
    std::int64_t unbuffered = 0;
    t.board().call(0, 0, [&] {
        unselected = count_records(buffer.data());
        select_file(player_file);
        unbuffered = count_records(nullptr);
        restore_file();
    });
    EXPECT_EQ(unselected, -1);
    EXPECT_EQ(unbuffered, -1);
}
