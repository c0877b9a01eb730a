#include "hostile_fixture.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace hostile {

namespace {

const char* const record_files[] = {"BBSUSR.DAT", "QUENDPLY.DAT", "QUENDDAT.DAT", "ZORFAPLY.VIR"};

// Counts line ends, so empty text gives 0 and a last line without '\n' is not counted.
std::size_t count_lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The current local time as "HH:MM", in quotes for board.toml.
std::string this_minute() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    std::strftime(text, sizeof text, "\"%H:%M\"", &tm);
    return text;
}

}  // namespace

void HostileTest::SetUp() {
    for (const auto& [user, password] : {std::pair{kAlice, kAlicePassword}, {kBob, kBobPassword}})
        ASSERT_EQ(command({"user", "add", user, "--password-stdin"}, password + "\n").status, 0);
    board_.set_option("idle_minutes", "1");
    // The daily cleanup's hour is now: a first start counts as that day's run,
    // so no cleanup changes the record files during the case.
    board_.set_option("cleanup", this_minute());
    configure();
    // Counted after configure(), whose commands may add audit entries of their own: the wait below
    // ends at the first change in this number, and an earlier count could end it before the start
    // was recorded.
    const std::size_t audit_entries = count_lines(command({"audit"}).out);
    std::string error;
    ASSERT_TRUE(board_.start(kLines, error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (count_lines(command({"audit"}).out) == audit_entries) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no start in the audit trail";
        std::this_thread::sleep_for(20ms);
    }
    records_before_ = dump_records();
    memory_before_ = board_.rss_kib();
}

void HostileTest::TearDown() {
    std::string error;
    if (board_.running()) {
        EXPECT_TRUE(board_.stop(error)) << error;
    }
}

CommandOutput HostileTest::command(const std::vector<std::string>& args, const std::string& input) {
    return board_.command(args, input);
}

// EXPECT rather than ASSERT, because ASSERT can only leave a void function. A failed dump still
// gets its entry in the map, so after.at(file) in expect_board_unharmed finds each name.
std::map<std::string, std::string> HostileTest::dump_records() {
    std::map<std::string, std::string> dumps;
    for (const char* file : record_files) {
        CommandOutput r = command({"records", "dump", file});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        dumps[file] = r.out;
    }
    return dumps;
}

std::string HostileTest::who() {
    CommandOutput r = command({"who"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("LINE  USER-ID ")) << r.out;
    const auto header_end = r.out.find('\n');
    return header_end == std::string::npos ? "" : r.out.substr(header_end + 1);
}

bool HostileTest::wait_for_lines(std::size_t lines, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (count_lines(who()) == lines) return true;
        // The lines are looked at before the clock, so even a zero timeout gets one look. A board
        // that died ends the wait at once.
        if (std::chrono::steady_clock::now() > deadline || !board_.running()) return false;
        std::this_thread::sleep_for(50ms);
    }
}

// A failed ASSERT leaves only this helper; the calling case carries on unless it checks
// HasFatalFailure() itself.
void HostileTest::log_on(Caller& c, const std::string& user, const std::string& password) {
    ASSERT_TRUE(c.expect("User-ID: ")) << c.excerpt();
    ASSERT_TRUE(c.send(user + "\r\n"));
    ASSERT_TRUE(c.expect("Password: ")) << c.excerpt();
    ASSERT_TRUE(c.send(password + "\r\n"));
    ASSERT_TRUE(c.expect("Select: ")) << c.excerpt();
}

void HostileTest::expect_board_unharmed(const std::set<std::string>& may_change,
                                        const std::string& source) {
    ASSERT_TRUE(board_.running()) << "the board died:\n" << board_.server_log();
    EXPECT_TRUE(wait_for_lines(0)) << "lines still taken:\n" << who();
    EXPECT_LT(memory_growth_kib(), kMemoryGrowthKib) << "KiB more held by the board";
    // Dumped before the normal visit below, since that visit's logon changes BBSUSR.DAT. A case in
    // which nobody logged on can therefore leave may_change empty.
    const auto after = dump_records();
    for (const auto& [file, dump] : records_before_)
        if (!may_change.count(file)) {
            EXPECT_EQ(after.at(file), dump) << file << " changed";
        }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(normal_visit(board_.port(), kAlice, kAlicePassword, source), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the normal visit was slow";
}

}  // namespace hostile
