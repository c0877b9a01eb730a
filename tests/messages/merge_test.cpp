/*
 * Checks how entries of a new installation get into the sysop's own message source: those whose
 * number is absent are appended as written, and the existing text stays as it is. merge_sources()
 * works on texts in memory and takes a name with each for its errors. merge_source_files() does
 * the same for two files and writes only the second. merge_warning() turns the list of added
 * numbers into a line for the sysop.
 */
#include "messages/merge.h"

#include <gtest/gtest.h>

#include "messages/compiler.h"
#include "temp_dir.h"

using namespace board::messages;
using testing_support::TempDir;

namespace {

// Entry 2 has uneven blanks and a description, which a verbatim copy must keep. Entry 4 ends
// without a line break, so the merge has to supply one.
const std::string installation = "# installation texts\n"
                                 "1 HELLO {Hello!} T\n"
                                 "# a new option\n"
                                 "2 FLAG   {YES}  B   new in this release\n"
                                 "3 BYE {\n"
                                 "   See you\n"
                                 "} T\n"
                                 "4 LAST {end} S";

TEST(Merge, AppendsMissingEntriesVerbatimAndLeavesTheSysopsText) {
    // The sysop changed 1, dropped 2 and 4, and kept 3 in a text of their own.
    const std::string sysop = "# my board\n1 HELLO {Welcome, friend} T mine\n3 BYE {Bye} T";
    auto result = merge_sources(installation, "install.msg", sysop, "quendril.msg");
    ASSERT_TRUE(result.ok()) << result.error();
    // The number alone decides: entry 1 counts as present although its text differs.
    EXPECT_EQ(result->added, (std::vector<int>{2, 4}));
    // The comment line above entry 2 in the installation isn't carried over.
    EXPECT_EQ(result->merged,
              sysop + "\n" + "2 FLAG   {YES}  B   new in this release\n" + "4 LAST {end} S\n");
    EXPECT_TRUE(compile_text(result->merged, "quendril.msg").ok());
}

TEST(Merge, FollowsTheSysopsLineBreaks) {
    // The last line has no break, so the style must come from the lines before it.
    const std::string sysop = "1 HELLO {Hi} T\r\n2 FLAG {NO} B\r\n3 BYE {x} T";
    auto result = merge_sources(installation, "install.msg", sysop, "quendril.msg");
    ASSERT_TRUE(result.ok()) << result.error();
    // Entry 4 gets \r\n before and after it, although the installation uses \n.
    EXPECT_EQ(result->merged, sysop + "\r\n4 LAST {end} S\r\n");
}

TEST(Merge, NothingMissingChangesNothing) {
    // The reversed order shows that entries are matched wherever they stand.
    const std::string sysop = "4 LAST {e} S\n3 BYE {b} T\n2 FLAG {NO} B\n1 HELLO {h} T";
    auto result = merge_sources(installation, "install.msg", sysop, "quendril.msg");
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(result->added.empty());
    // With nothing to add, not even the absent final line break is supplied.
    EXPECT_EQ(result->merged, sysop);
}

TEST(Merge, RefusesASourceThatDoesNotCompile) {
    auto bad_sysop = merge_sources(installation, "install.msg", "1 HELLO {x} T\n1 AGAIN {y} T\n",
                                   "quendril.msg");
    EXPECT_EQ(bad_sysop.error().rfind("quendril.msg:2: ", 0), 0u) << bad_sysop.error();
    auto bad_installation =
        merge_sources("1 A {x} Z\n", "install.msg", "1 HELLO {x} T\n", "quendril.msg");
    EXPECT_EQ(bad_installation.error().rfind("install.msg:1: ", 0), 0u) << bad_installation.error();
}

TEST(Merge, FilesAreRewrittenOnlyWhenEntriesWereAdded) {
    TempDir dir;
    auto theirs = dir / "install.msg";
    auto ours = dir / "quendril.msg";
    TempDir::write(theirs, installation);
    TempDir::write(ours, "1 HELLO {h} T\n2 FLAG {NO} B\n3 BYE {b} T\n");

    auto first = merge_source_files(theirs, ours);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->added, std::vector<int>{4});
    EXPECT_EQ(TempDir::read(ours), "1 HELLO {h} T\n2 FLAG {NO} B\n3 BYE {b} T\n4 LAST {end} S\n");
    EXPECT_EQ(merge_warning("quendril.msg", first->added),
              "quendril.msg: 1 entry added from the new installation: 4");

    // An hour back, so that a rewrite would show even if the file system keeps coarse times.
    auto before = std::filesystem::last_write_time(ours) - std::chrono::hours(1);
    std::filesystem::last_write_time(ours, before);
    auto second = merge_source_files(theirs, ours);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_TRUE(second->added.empty());
    EXPECT_EQ(std::filesystem::last_write_time(ours), before);
}

TEST(Merge, AFaultySysopFileIsLeftForItsCompilationToReport) {
    TempDir dir;
    auto theirs = dir / "install.msg";
    auto ours = dir / "quendril.msg";
    TempDir::write(theirs, installation);
    const std::string faulty = "1 HELLO {h} T\n2 FLAG {NO} Q\n";
    TempDir::write(ours, faulty);
    auto merged = merge_source_files(theirs, ours);
    // Unlike merge_sources(), the file version reports success with nothing added when the sysop's
    // source is faulty, and it leaves the file alone.
    ASSERT_TRUE(merged.ok()) << merged.error();
    EXPECT_TRUE(merged->added.empty());
    EXPECT_EQ(TempDir::read(ours), faulty);
    // A faulty installation still stops the merge.
    TempDir::write(theirs, "1 A {x} Z\n");
    // The sysop's file is good again, so the failure can come only from the installation.
    TempDir::write(ours, "1 HELLO {h} T\n");
    EXPECT_FALSE(merge_source_files(theirs, ours).ok());
}

TEST(Merge, WarningListsEveryAddedNumber) {
    // The noun follows the count: three numbers give "entries", while a single one gives "entry".
    EXPECT_EQ(merge_warning("quendril.msg", {41, 42, 107}),
              "quendril.msg: 3 entries added from the new installation: 41, 42, 107");
}

}  // namespace
