// A host call that ends by an exception, in a child process of the test: the
// call is rolled back, none of its output reaches the caller, and the board
// stops with status 70, naming the routine and the reason on standard error
// and in AUDIT.LOG.
#include "board_files.h"
#include "child_board.h"
#include "forked.h"
#include "temp_dir.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace testing_support;
using testing_support::TempDir;

struct Thrown {
    const char* name;
    void (*send_output)(HostContext*, int16_t);  // replaces the slot: it throws
    const char* reason;                          // what the board says
};

void throws_standard(HostContext*, int16_t) {
    throw std::runtime_error("the service gave up");
}
void throws_other(HostContext*, int16_t) {
    throw 42;
}

class ThrownCall : public ::testing::TestWithParam<Thrown> {};

TEST_P(ThrownCall, IsUndoneAndStopsTheBoard) {
    TempDir folder("quendril-thrown");
    const fs::path data = folder.path() / "data", before = folder.path() / "before",
                   output = folder.path() / "output", log = folder.path() / "stderr";
    const int status = run_forked(
        [&] {
            prepare_data(data, [](SettingsRecord&) {}, {});
            ChildBoard child(data);
            child.alice_in_lumbola();
            TempDir::write(before, crash::dump_open_files(child.board().store()));
            child.output_to(output);
            testing_support::ReplacedSlot<decltype(HostApi::send_output)> slot(
                child.board().host_api(), &HostApi::send_output, GetParam().send_output);
            // The purchase deducts, stores the entry and raises the jackpot,
            // then its reply throws.
            child.board().input(0, "E");
            std::fflush(stderr);
            _exit(0);
        },
        log);
    EXPECT_EQ(status, 70);
    EXPECT_NE(
        TempDir::read(log).find(std::string("quendril-board: a call of module Lumbola (input) "
                                            "failed, stopping: ") +
                                GetParam().reason),
        std::string::npos)
        << TempDir::read(log);
    EXPECT_EQ(TempDir::read(output), "");
    const crash::BoardFiles found = crash::read_board_files(data, true);
    EXPECT_TRUE(found.problems.empty());
    EXPECT_EQ(found.dump, TempDir::read(before));
    EXPECT_EQ(found.credits.at("Alice"), CHILD_START_CREDITS);
    EXPECT_NE(TempDir::read(data / "AUDIT.LOG").find(GetParam().reason), std::string::npos);
}

int step_throws(HostContext*, void*, int) {
    throw std::runtime_error("the walk gave up");
}

// A module's part of an account deletion is a call of that module: its failure
// names it, and the account stays with everything the deletion did undone.
TEST(ThrownAccountDeletion, NamesTheModuleAndKeepsTheAccount) {
    TempDir folder("quendril-thrown");
    const fs::path data = folder.path() / "data", log = folder.path() / "stderr";
    const int status = run_forked(
        [&] {
            prepare_data(data, [](SettingsRecord&) {}, {"Bob"});
            ChildBoard child(data);
            testing_support::ReplacedSlot<decltype(HostApi::step_record)> slot(
                child.board().host_api(), &HostApi::step_record, &step_throws);
            (void)child.board().delete_account("Bob");
            std::fflush(stderr);
            _exit(0);
        },
        log);
    EXPECT_EQ(status, 70);
    EXPECT_NE(TempDir::read(log).find("quendril-board: a call of module Lumbola (account "
                                      "deletion) failed, stopping: the walk gave up"),
              std::string::npos)
        << TempDir::read(log);
    const crash::BoardFiles found = crash::read_board_files(data);
    EXPECT_TRUE(found.problems.empty());
    EXPECT_EQ(found.credits.count("Bob"), 1u);
    EXPECT_EQ(found.entries.at("Bob"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, ThrownCall,
    ::testing::Values(Thrown{"Standard", throws_standard, "the service gave up"},
                      Thrown{"OfAnyOtherType", throws_other, "an exception of unknown type"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
