// The module's start on a message file that lacks what it reads: refused,
// naming the option, rather than run its gates on an empty key.
#include "test_board.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

using testing_support::TempDir;
using testing_support::TestBoard;

namespace {

// The installation's source with the entry `number` replaced by `line`
// (dropped when empty).
std::string with_entry(int number, const std::string& line) {
    std::istringstream in(TestBoard::installation_messages());
    const std::string prefix = std::to_string(number) + " ";
    std::string out;
    for (std::string l; std::getline(in, l);) {
        if (l.rfind(prefix, 0) == 0) {
            if (!line.empty()) out += line + "\n";
        } else {
            out += l + "\n";
        }
    }
    return out;
}

// Why the start failed; empty when it did not.
std::string start_failure(TestBoard& t) {
    try {
        t.start_lumbola();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

struct OptionCase {
    int number;
    const char* replacement;  // empty: the entry is dropped
    const char* failure;
};

class OptionAtStart : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionAtStart, StopsTheStartNamingItsNumber) {
    const OptionCase& c = GetParam();
    TestBoard t(4, with_entry(c.number, c.replacement));
    EXPECT_EQ(start_failure(t), std::string("Lumbola: ") + c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    MissingOrMistyped, OptionAtStart,
    ::testing::Values(OptionCase{5, "", "option 5 is missing from quendril.mcv"},
                      OptionCase{6, "", "option 6 is missing from quendril.mcv"},
                      OptionCase{16, "", "option 16 is missing from quendril.mcv"},
                      OptionCase{10, "10 SYSKEY {SYSOP} S",
                                 "option 10 of quendril.mcv is not a key option (K)"},
                      OptionCase{8, "8 QLCRKEY {USER} T",
                                 "option 8 of quendril.mcv is not an option (K, S or N)"},
                      OptionCase{12, "12 DEMOOK {NO} S",
                                 "option 12 of quendril.mcv is not a yes/no option (B)"}));

TEST(MessageFileAtStart, NeitherTheCompiledFileNorItsSourceUsableStopsTheStart) {
    TestBoard t(4, "1 A {x} Q\n");
    TempDir::write(t.dir() / "quendril.mcv", "LMCV");
    std::filesystem::last_write_time(t.dir() / "quendril.mcv",
                                     std::filesystem::last_write_time(t.dir() / "quendril.msg") +
                                         std::chrono::hours(1));
    const std::string why = start_failure(t);
    EXPECT_EQ(why.rfind("Lumbola: quendril.mcv: not a compiled message file", 0), 0u) << why;
    EXPECT_NE(why.find((t.dir() / "quendril.msg").string() + ":1: "), std::string::npos) << why;
}

TEST(MessageFileAtStart, TheInstallationsFileStartsWithEveryOption) {
    TestBoard t(4);
    EXPECT_EQ(start_failure(t), "");
}

}  // namespace
