// A careless sysop's start: settings out of bounds on the command line or in
// board.toml are refused alike, naming the bounds, before anything is served.
#include "hostile_board.h"

#include <gtest/gtest.h>

namespace hostile {
namespace {

struct BadSetting {
    const char* name;
    const char* key;  // in board.toml, and as --key on the command line
    const char* value;
    const char* bounds;
};

void PrintTo(const BadSetting& b, std::ostream* os) {
    *os << b.name;
}

const BadSetting bad_settings[] = {
    {"PortZero", "port", "0", "from 1 to 65535"},
    {"PortTooHigh", "port", "65536", "from 1 to 65535"},
    {"NoLines", "lines", "0", "from 1 to 1024"},
    {"TooManyLines", "lines", "1025", "from 1 to 1024"},
};

class ServeRefuses : public ::testing::TestWithParam<BadSetting> {
  protected:
    void SetUp() override { ASSERT_EQ(board_.command({"audit"}).status, 0); }
    HostileBoard board_;
};

TEST_P(ServeRefuses, OnTheCommandLine) {
    const BadSetting& b = GetParam();
    const CommandOutput r = board_.command({"serve", std::string("--") + b.key, b.value});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(std::string("--") + b.key + ": a whole number " + b.bounds),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("serving"), std::string::npos) << r.err;
}

TEST_P(ServeRefuses, InBoardToml) {
    const BadSetting& b = GetParam();
    board_.set_option(b.key, b.value);
    const CommandOutput r = board_.command({"serve"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string(b.key) + " must be a whole number " + b.bounds),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("serving"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Hostile, ServeRefuses, ::testing::ValuesIn(bad_settings),
                         [](const auto& test) { return std::string(test.param.name); });

// A calendar all but stopped (or a day gone in a blink) is refused, naming
// the range, before anything is served.
TEST(ServeTimeScale, OutsideTheRangeIsRefusedNamingIt) {
    HostileBoard board;
    ASSERT_EQ(board.command({"audit"}).status, 0);
    for (const char* scale : {"1e-300", "0.0009", "0", "-60", "1000001", "1e308", "inf", "nan"}) {
        SCOPED_TRACE(scale);
        const CommandOutput r = board.command({"serve", "--time-scale", scale});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(
            r.err.find(std::string("--time-scale: a number from 0.001 to 1000000, not ") + scale),
            std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("serving"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace hostile
