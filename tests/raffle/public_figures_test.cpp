// What Lumbola publishes for the board's status page, and what the board
// keeps of it: the latest figures, the draws and a row a day.
#include "frame/module.h"
#include "host/public_raffle.h"
#include "plain_messages.h"
#include "player_entry.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <cstring>

using testing_support::Caller;
using testing_support::change_settings;
using testing_support::plain_messages;
using testing_support::player_entry;
using testing_support::stored_settings;
using testing_support::TestBoard;

namespace {

struct Published : ::testing::Test {
    Published() : t(4, plain_messages()) {}
    void SetUp() override { t.start_lumbola(); }
    std::shared_ptr<const board::RaffleSnapshot> now() {
        return t.board().public_raffle().published().current();
    }
    void buy(const Caller& c) {
        t.add_user(c);
        t.logon(0, c);
        t.enter(0);
        t.type(0, "E");
        t.logoff(0);
    }
    TestBoard t;
};

}  // namespace

TEST_F(Published, TheStartPublishesAndAPurchaseRaisesTheJackpotAndTheDaysEntries) {
    auto s = now();
    ASSERT_TRUE(s->published);
    EXPECT_EQ(s->jackpot, 10000);
    EXPECT_EQ(s->entry_price, 500);
    EXPECT_EQ(s->unit, PUBLIC_UNIT_CREDITS);
    EXPECT_EQ(s->days_to_draw, 7);
    EXPECT_EQ(s->entries, 0);
    EXPECT_EQ(s->prize, "Nothing Yet");
    EXPECT_EQ(s->last_winner, "") << "the default \"Nobody\" is no winner";
    EXPECT_TRUE(s->draws.empty());

    buy({"Alice"});
    buy({"Bob"});
    s = now();
    EXPECT_EQ(s->jackpot, 10100);
    EXPECT_EQ(s->entries, 2);
    const auto days = t.board().public_raffle().days();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].jackpot, 10100);
    EXPECT_EQ(days[0].entries_bought, 2);
}

TEST_F(Published, FreeEntriesAndDaysArePublishedAsSuch) {
    change_settings(t, [](SettingsRecord& r) {
        r.DBCHARGE = 0;
        r.DBDAYCRED = 1;
    });
    buy({"Alice"});
    EXPECT_EQ(now()->entry_price, 0);
    EXPECT_EQ(now()->unit, PUBLIC_UNIT_DAYS);
}

TEST_F(Published, ACallRolledBackLeavesNoFigures) {
    for (const bool kept : {false, true}) {
        t.board().call_or_abandon(-1, 0, "raise", [&] {
            raise_jackpot();
            return kept;
        });
        EXPECT_EQ(now()->jackpot, kept ? 10050 : 10000) << "kept " << kept;
        t.board().transaction([&] {
            EXPECT_EQ(t.board().public_raffle().days().at(0).jackpot, kept ? 10050 : 10000);
        });
    }
}

TEST_F(Published, ADrawIsKeptOnceWithItsFiguresAndOutlivesARestart) {
    change_settings(t, [](SettingsRecord& r) {
        r.DBDAY = 1;
        r.DBJP = 12345;
        r.DBSTJP = 777;
        std::strcpy(r.DBWON, "Credits");
    });
    for (const char* id : {"Alice", "Bob", "Carol"})
        t.add_user({id, 0, 10});
    t.board().store().replace_all("QUENDPLY.DAT", PLAYER_RECORD_LENGTH,
                                  {player_entry("Counter"), player_entry("Alice"),
                                   player_entry("Bob"), player_entry("Carol")});
    t.board().daily_cleanup();
    t.board().daily_cleanup();  // a countdown day: no draw
    const std::string winner = stored_settings(t).DBWIN;

    t.restart();
    const auto s = now();
    ASSERT_EQ(s->draws.size(), 1u);
    const board::PublicDraw& d = s->draws[0];
    EXPECT_EQ(d.winner, winner);
    EXPECT_EQ(d.entries, 3);
    EXPECT_EQ(d.jackpot, 12345);
    EXPECT_EQ(d.unit, PUBLIC_UNIT_CREDITS);
    EXPECT_EQ(d.prize, "Credits");
    EXPECT_EQ(d.at, t.clock().wall_now());
    EXPECT_EQ(s->last_winner, winner);
    EXPECT_EQ(s->amount_won, 12345);
    EXPECT_EQ(s->prize_won, "Credits");
    EXPECT_EQ(s->jackpot, 777);
    EXPECT_EQ(s->entries, 0);
    t.board().transaction([&] {
        // The three entries came today; the reset that emptied the raffle
        // took none of them back and bought none.
        EXPECT_EQ(t.board().public_raffle().days().back().entries_bought, 3);
        EXPECT_EQ(t.board().public_raffle().draws().size(), 1u);
    });
}

TEST_F(Published, TheHistoryShowsTheLatestDrawsNewestFirst) {
    auto& raffle = t.board().public_raffle();
    const std::time_t start = t.clock().wall_now();
    const int draws = board::PublicRaffle::SNAPSHOT_DRAWS + 3;
    t.board().transaction([&] {
        for (int i = 0; i < draws; ++i) {
            DrawRecord d{};
            d.entries = i;
            std::strcpy(d.winner, "Alice");
            raffle.record_draw(d, start + i * 86400);
        }
    });
    const auto s = now();
    ASSERT_EQ(s->draws.size(), static_cast<std::size_t>(board::PublicRaffle::SNAPSHOT_DRAWS));
    EXPECT_EQ(s->draws.front().entries, draws - 1);
    EXPECT_EQ(s->draws.back().entries, draws - board::PublicRaffle::SNAPSHOT_DRAWS);
    t.board().transaction(
        [&] { EXPECT_EQ(raffle.draws().size(), static_cast<std::size_t>(draws)); });
}

TEST_F(Published, DailyRowsAreKeptForAYear) {
    auto& raffle = t.board().public_raffle();
    const std::time_t start = t.clock().wall_now();
    PublicFigures f{};
    t.board().transaction([&] {
        for (const int day : {1, 200, 368}) {
            f.jackpot = day;
            raffle.record_figures(f, start + std::time_t{day} * 86400);
        }
    });
    std::vector<int64_t> kept;
    t.board().transaction([&] {
        for (const auto& d : raffle.days())
            kept.push_back(d.jackpot);
    });
    // The start's row (day 0) and day 1 are more than a year before day 368.
    EXPECT_EQ(kept, (std::vector<int64_t>{200, 368}));
}

TEST_F(Published, TextsAreReadWithinTheirFields) {
    PublicFigures f{};
    std::memset(f.prize, 'P', sizeof f.prize);  // no terminator
    std::memset(f.last_winner, 'W', sizeof f.last_winner);
    t.board().transaction([&] { t.board().public_raffle().record_figures(f, 0); });
    EXPECT_EQ(now()->prize, std::string(sizeof f.prize, 'P'));
    EXPECT_EQ(now()->last_winner, std::string(sizeof f.last_winner, 'W'));
}

// As a caller's output, the page's figures wait for the WAL's flush that puts
// their commit on the disk: the snapshot of a commit shows once its flush is
// done, never before, and a later flush done shows the newest at once.
TEST_F(Published, FiguresShowOnlyOnceTheirFlushIsDone) {
    auto& store = t.board().store();
    auto& raffle = t.board().public_raffle();
    const auto commit = [&](int32_t jackpot, std::uint64_t flush) {
        store.begin_call();
        store.ensure_transaction();
        PublicFigures f{};
        f.jackpot = jackpot;
        raffle.record_figures(f, t.clock().wall_now());
        ASSERT_TRUE(store.commit_call());
        raffle.after_commit(flush);
    };
    const struct {
        int32_t jackpot;  // committed, waiting for flush `flush`
        std::uint64_t flush;
        std::uint64_t flushed;  // then the flush done
        int64_t shown;          // the page's jackpot
    } steps[] = {
        {1, 7, 6, 10000},  // the start's figures while flush 7 is under way
        {2, 8, 7, 1},      // flush 7 done: the first commit; the second still waits
        {3, 9, 8, 2},
        {4, 10, 10, 4},  // 9 and 10 done together: the newest
    };
    for (const auto& s : steps) {
        commit(s.jackpot, s.flush);
        raffle.release(s.flushed);
        EXPECT_EQ(now()->jackpot, s.shown) << "after flush " << s.flushed;
    }
}
