// select_file / restore_file: a strict stack; operations act on its top.
#include "fixture.h"

namespace records_test {
namespace {

// Each file gets a record with its own id, so a walk shows which file an operation reached. With
// players selected first and virgin second, "inner" must land in virgin, and one restore must
// bring players back.
TEST_F(RecordsTest, OperationsActOnTheInnermostSelection) {
    RecordFile players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    RecordFile virgin = open("ZORFAPLY.VIR", PLAYER_LENGTH);
    select_file(players);
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "outer").data()), 1);
    select_file(virgin);
    ASSERT_EQ(insert_record(make_record(PLAYER_LENGTH, "inner").data()), 1);
    // Two selections are still open here; balanced means that none is left.
    EXPECT_FALSE(store.brackets_balanced());
    restore_file();
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), std::vector<std::string>{"outer"});
    restore_file();
    EXPECT_TRUE(store.brackets_balanced());
    select_file(virgin);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), std::vector<std::string>{"inner"});
    restore_file();
}

TEST_F(RecordsTest, UnbalancedBracketsAreCaught) {
    RecordFile players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    select_file(players);
    // Selecting the same handle again adds a second entry, so the single restore below leaves one
    // open.
    select_file(players);
    restore_file();
    EXPECT_FALSE(store.brackets_balanced());
    store.reset_brackets();
    EXPECT_TRUE(store.brackets_balanced());

    // A restore with nothing selected stops a debug build.
    EXPECT_DEBUG_DEATH(restore_file(), "restore_file without a select_file");
    // In a debug build the death happens in a child process. In a release build the restore runs
    // right here, and must leave the empty stack balanced.
    EXPECT_TRUE(store.brackets_balanced());
}

TEST_F(RecordsTest, WithoutAnOpenSelectionOperationsFail) {
    Record buffer(PLAYER_LENGTH);
    testing::internal::CaptureStderr();
    // A return of 0 can also mean the end of a file, so the diagnostic is what tells this failure
    // apart.
    EXPECT_EQ(step_record(buffer.data(), STEP_FIRST), 0);
    EXPECT_EQ(insert_record(buffer.data()), 0);
    std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostic.find("no record file is selected"), std::string::npos) << diagnostic;

    // A handle closed while selected stays on the stack, closed.
    RecordFile players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    select_file(players);
    close_file(players);
    testing::internal::CaptureStderr();
    EXPECT_EQ(insert_record(buffer.data()), 0);
    diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostic.find("not open"), std::string::npos) << diagnostic;
    // The closed handle still takes up its place on the stack, so its restore is still due.
    restore_file();
    EXPECT_TRUE(store.brackets_balanced());
}

}  // namespace
}  // namespace records_test
