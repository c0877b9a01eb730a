// A disk below the board's reserve: the calls that may write are held, the
// callers told so in one line, what only reads goes on, and all of it goes
// on once space returns. A backup onto a full disk fails with its reason,
// leaves no partial copy and does not count among the daily backups kept.
#include "dialogue.h"
#include "records/fault_vfs.h"
#include "server/daily_backup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace {

using namespace dialogue_testing;
using board::records::DISK_FULL_TEXT;
namespace fs = std::filesystem;

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct DiskFull : Dialogue {
    DiskFull() {
        t.board().disk_reserve().set_reserve(64 * MiB);
        t.board().disk_reserve().set_free_bytes([this] {
            ++looks;
            return std::optional<std::uint64_t>(free);
        });
        add_with_password("Alice", "pw12");
    }
    // The disk has `bytes` free from the next look on, a second later.
    void disk_has(std::uint64_t bytes) {
        free = bytes;
        t.advance(1);
    }
    Session& alice_at_menu(FakeIo& io) {
        Session& s = open(0, io);
        s.line("Alice");
        s.line("pw12");
        EXPECT_EQ(s.mode(), Session::Mode::main_menu);
        io.take();
        t.take(0);
        return s;
    }
    std::uint64_t free = 1024 * MiB;
    int looks = 0;
};

TEST_F(DiskFull, ModuleCallsWaitForSpaceWhileTheMenuServes) {
    FakeIo io;
    Session& s = alice_at_menu(io);
    disk_has(10 * MiB);
    s.line("1");  // into Lumbola: refused
    EXPECT_EQ(s.mode(), Session::Mode::main_menu);
    EXPECT_EQ(io.take(), std::string(DISK_FULL_TEXT) + "\r\nSelect: ");
    EXPECT_EQ(t.take(0), "") << "the module was called";
    s.line("W");  // who is on line only reads
    EXPECT_TRUE(holds(io.take(), "Alice"));

    disk_has(100 * MiB);
    s.line("1");
    ASSERT_EQ(s.mode(), Session::Mode::in_module);
    EXPECT_TRUE(holds(t.take(0), "<36 "));

    disk_has(63 * MiB);  // a line typed to the module waits, the caller stays in it
    s.line("x");
    EXPECT_EQ(s.mode(), Session::Mode::in_module);
    EXPECT_TRUE(holds(io.take(), DISK_FULL_TEXT));
    EXPECT_EQ(t.take(0), "");

    disk_has(64 * MiB);  // exactly the reserve is enough
    s.line("x");
    EXPECT_EQ(t.take(0), "<35>");
    EXPECT_EQ(s.mode(), Session::Mode::main_menu);
}

TEST_F(DiskFull, LogonsAndSignUpsAreToldAndLetGoWritingNothing) {
    const auto logons_before = board::accounts::logons(t.account("Alice"));
    disk_has(1 * MiB);
    {
        FakeIo io;
        Session& s = open(0, io);
        s.line("Alice");
        s.line("pw12");
        EXPECT_TRUE(io.disconnected);
        EXPECT_TRUE(holds(io.take(), DISK_FULL_TEXT));
        EXPECT_FALSE(t.board().channels().at(0).logged_on);
        EXPECT_EQ(board::accounts::logons(t.account("Alice")), logons_before);
        (void)s;
    }
    FakeIo io;
    Session& s = open(1, io);
    for (const char* typed : {"new", "Bob", "secret1", "secret1"})
        s.line(typed);
    EXPECT_TRUE(io.disconnected);
    EXPECT_TRUE(holds(io.take(), DISK_FULL_TEXT));
    bool found = true;
    t.board().transaction([&] { found = t.board().accounts().find("Bob").has_value(); });
    EXPECT_FALSE(found) << "the sign-up wrote its account";
}

TEST_F(DiskFull, TheDiskIsLookedAtOnceASecondAndTheLogSaysSoOnceEachWay) {
    testing::internal::CaptureStderr();
    free = 1 * MiB;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(t.board().writes_held());
    EXPECT_EQ(looks, 1);
    for (int i = 0; i < 3; ++i)
        t.advance(1);
    EXPECT_TRUE(t.board().writes_held());
    free = 1024 * MiB;
    t.advance(1);
    EXPECT_FALSE(t.board().writes_held());
    EXPECT_EQ(looks, 5);
    const std::string log = testing::internal::GetCapturedStderr();
    const auto count = [&log](const std::string& part) {
        int n = 0;
        for (auto p = log.find(part); p != std::string::npos; p = log.find(part, p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("below the reserve of 64 MiB"), 1) << log;
    EXPECT_EQ(count("1024 MiB free again"), 1) << log;
}

int timer_runs = 0;
void count_run() {
    ++timer_runs;
}

TEST_F(DiskFull, ATimerDueWhileTheDiskIsFullRunsOnceSpaceReturns) {
    timer_runs = 0;
    disk_has(1 * MiB);
    t.board().scheduler().schedule(t.board().clock().calendar_ms(), 1, -1, count_run);
    t.advance(5);
    EXPECT_EQ(timer_runs, 0);
    // Not due again before the next look at the disk: the server's wake-up
    // does not spin on it.
    ASSERT_TRUE(t.board().timers_due_ms());
    EXPECT_GT(*t.board().timers_due_ms(), t.board().clock().calendar_ms());
    disk_has(1024 * MiB);
    EXPECT_EQ(timer_runs, 1);
}

TEST(BackupOnAFullDisk, FailsWithItsReasonLeavesNoCopyAndIsNotKept) {
    namespace fault_vfs = board::records::fault_vfs;
    TestBoard t(2, testing_support::plain_messages());
    t.start_lumbola();
    testing_support::TempDir folder("quendril-full-backup");
    for (const char* old : {"board-20251220-050000", "board-20251221-050000"})
        fs::create_directory(folder / old);
    board::config::Settings settings;
    settings.backup_folder = folder.path().string();
    settings.backup_keep = 2;
    fault_vfs::install();
    fault_vfs::fill(folder.path());
    testing::internal::CaptureStderr();
    board::server::daily_backup(t.board(), settings, t.dir());
    const std::string log = testing::internal::GetCapturedStderr();
    fault_vfs::fill({});
    EXPECT_TRUE(holds(log, "board.db: database or disk is full; the partial copy is removed"))
        << log;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"board-20251220-050000", "board-20251221-050000"}))
        << "a partial copy left, or a kept backup pruned for it";
    const auto details = t.audit_details();
    EXPECT_TRUE(std::any_of(details.begin(), details.end(), [](const std::string& d) {
        return holds(d, "database or disk is full");
    }));
    const auto summaries = t.audit_summaries();
    EXPECT_NE(std::find(summaries.begin(), summaries.end(), "Backup failed"), summaries.end());

    // With space again the next one is taken and counts: the oldest goes.
    board::server::daily_backup(t.board(), settings, t.dir());
    left.clear();
    for (const auto& e : fs::directory_iterator(folder.path()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), 2u);
    EXPECT_FALSE(fs::exists(folder / "board-20251220-050000"));
}

}  // namespace
