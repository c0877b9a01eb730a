// Start-up, the settings record and shutdown of the module.
#include "frame/module.h"
#include "records/store.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <cstring>

using testing_support::stored_settings;
using testing_support::TestBoard;

namespace {

// Copies the object representation, all sizeof r bytes including those no field assignment
// touched, so comparing two results compares every byte. The braces choose the iterator-pair
// constructor, since pointers do not convert to uint8_t elements.
std::vector<uint8_t> bytes_of(const SettingsRecord& r) {
    auto p = reinterpret_cast<const uint8_t*>(&r);
    return {p, p + sizeof r};
}

}  // namespace

TEST(Startup, FirstStartWritesDefaultsAndCounterRecord) {
    TestBoard t;
    t.start_lumbola();
    auto settings_recs = t.board().store().dump_records("QUENDDAT.DAT");
    ASSERT_EQ(settings_recs.size(), 1u);
    EXPECT_EQ(settings_recs[0], bytes_of(default_settings()));
    EXPECT_EQ(bytes_of(settings), bytes_of(default_settings()));
    // Every byte the default table does not set is zero.
    SettingsRecord d = default_settings();
    EXPECT_EQ(std::string(d.DBWIN), "Nobody");
    // "Nobody" fills indexes 0 to 5 and its terminator index 6, so index 7 is the first byte the
    // string compare above cannot see.
    EXPECT_EQ(d.DBWIN[7], 0);
    EXPECT_EQ(d.DDEXEMPT[255], 0);

    auto players = t.board().store().dump_records("QUENDPLY.DAT");
    ASSERT_EQ(players.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(players[0].data()), "Counter");
}

// The stored 0, 1 and -5 lie under the floor of 2 and come up as 2 in memory, while 4242 passes
// unchanged. The file must still show 0 and -5 after the restart, because the start itself does
// not write the record back.
TEST(Startup, LaterStartInsertsNothingAndFloorsInMemoryOnly) {
    TestBoard t;
    t.start_lumbola();
    SettingsRecord low = default_settings();
    low.DCTIME = 0;
    low.DCRTIME = 1;
    low.DCADVERT = -5;
    low.DBJP = 4242;
    t.board().store().replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, {bytes_of(low)});
    t.restart();

    // Unary plus yields a promoted temporary, so the reference parameters of EXPECT_EQ bind to
    // that and not to the record's field.
    EXPECT_EQ(+settings.DCTIME, 2);
    EXPECT_EQ(+settings.DCRTIME, 2);
    EXPECT_EQ(+settings.DCADVERT, 2);
    EXPECT_EQ(+settings.DBJP, 4242);
    SettingsRecord stored = stored_settings(t);
    EXPECT_EQ(+stored.DCTIME, 0);
    EXPECT_EQ(+stored.DCADVERT, -5);
    // Both files already hold a record, so the start must not add a second one.
    EXPECT_EQ(t.board().store().dump_records("QUENDDAT.DAT").size(), 1u);
    EXPECT_EQ(t.board().store().dump_records("QUENDPLY.DAT").size(), 1u);

    // The floored values reach the file with the next store (a logon).
    t.add_user({"Alice"});
    t.logon(0, {"Alice"});
    EXPECT_EQ(+stored_settings(t).DCTIME, 2);
}

TEST(Startup, OnlyTheFirstSettingsRecordIsReadAndRewritten) {
    TestBoard t;
    t.start_lumbola();
    SettingsRecord first = default_settings(), second = default_settings();
    first.DBJP = 111;
    second.DBJP = 222;
    t.board().store().replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH,
                                  {bytes_of(first), bytes_of(second)});
    // replace_all changes the file only; the restart is what brings 111 into the settings in
    // memory.
    t.restart();
    EXPECT_EQ(+settings.DBJP, 111);
    t.add_user({"Alice"});
    t.logon(0, {"Alice"});
    t.enter(0);
    t.type(0, "E");  // an entry raises the jackpot of the first record
    auto recs = t.board().store().dump_records("QUENDDAT.DAT");
    ASSERT_EQ(recs.size(), 2u);
    SettingsRecord a{}, b{};
    std::memcpy(&a, recs[0].data(), sizeof a);
    std::memcpy(&b, recs[1].data(), sizeof b);
    // One entry adds 50, so 111 becomes 161 in the first record. The second keeps 222, which shows
    // that the rewrite neither hits nor drops it.
    EXPECT_EQ(+a.DBJP, 111 + 50);
    EXPECT_EQ(+b.DBJP, 222);
}

TEST(Startup, TimersFirstFallDueAsScheduled) {
    TestBoard t;
    t.start_lumbola();
    auto& s = t.board().scheduler();
    // Due times are in milliseconds: one minute, fifteen minutes, thirty minutes and one second.
    EXPECT_EQ(s.due_of(minute_tick), 60'000);
    EXPECT_EQ(s.due_of(advert_tick), 900'000);
    EXPECT_EQ(s.due_of(quick_draw_tick), 1'800'000);
    EXPECT_EQ(s.due_of(amounts_tick), 1'000);
}

TEST(Startup, StoredZeroDelaysGiveTwoSeconds) {
    TestBoard t;
    t.start_lumbola();
    SettingsRecord low = default_settings();
    // 1 and 0 are both under the floor, so each counts as 2 seconds and gives a delay of 2'000 ms.
    // The amounts and minute timers do not depend on these settings and keep 1 s and 60 s.
    low.DCTIME = 1;
    low.DCADVERT = 0;
    t.board().store().replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, {bytes_of(low)});
    t.restart();
    auto& s = t.board().scheduler();
    // Read after the restart, because the delays count from that start and not from the first one.
    const int64_t now = t.clock().calendar_ms();
    EXPECT_EQ(s.due_of(advert_tick), now + 2'000);
    EXPECT_EQ(s.due_of(quick_draw_tick), now + 2'000);
    EXPECT_EQ(s.due_of(amounts_tick), now + 1'000);
    EXPECT_EQ(s.due_of(minute_tick), now + 60'000);
}

TEST(Startup, OptionsAreReadWithTheirWidths) {
    TestBoard t;
    t.start_lumbola();
    EXPECT_EQ(options.blocked_refused, 1);
    EXPECT_EQ(options.demo_admitted, 0);
    EXPECT_STREQ(options.quick_exclusion_key, "NOQUICK");
    EXPECT_STREQ(options.quick_credits_key, "USER");
    EXPECT_STREQ(options.quick_days_key, "QDAYS");
}

TEST(Startup, ModuleNameComesFromTheDefinitionFile) {
    TestBoard t;
    t.start_lumbola();
    EXPECT_STREQ(module_record.name, "Lumbola");
    EXPECT_EQ(t.board().modules().at(0).state, module_state);
}

struct ShutdownCase {
    const char* option16;
    std::vector<std::string> summaries;
};

class Shutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(Shutdown, AuditsUnderOption16AndClosesFiles) {
    std::string msg = TestBoard::installation_messages();
    const std::string from = "16 AUDEVENT {YES}";
    // If the message text ever loses this exact entry, find returns npos and replace throws
    // std::out_of_range, so the case cannot quietly run with the option unchanged.
    msg.replace(msg.find(from), from.size(),
                std::string("16 AUDEVENT {") + GetParam().option16 + "}");
    TestBoard t(4, msg);
    t.start_lumbola();
    t.board().shutdown();
    EXPECT_EQ(t.audit_summaries(), GetParam().summaries);
    // No routine of the module runs after shutdown: its timers are gone.
    EXPECT_EQ(t.board().scheduler().size(), 0u);
    t.advance(120);
    EXPECT_EQ(t.audit_summaries(), GetParam().summaries);
}

INSTANTIATE_TEST_SUITE_P(
    Option16, Shutdown,
    ::testing::Values(ShutdownCase{"YES", {"LM Cleanup Started!", "LM Cleanup Closed!"}},
                      ShutdownCase{"NO", {}}));

TEST(Startup, ARecordFileOfAnotherLengthStopsTheStart) {
    TestBoard t;
    // The file must exist before the start, which would otherwise create it with the right length.
    // It needs no records, as the record length alone is enough to refuse it.
    t.board().store().replace_all("QUENDDAT.DAT", 100, {});
    try {
        t.start_lumbola();
        FAIL() << "started with a settings file of the wrong record length";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("QUENDDAT.DAT"), std::string::npos) << e.what();
    }
}
