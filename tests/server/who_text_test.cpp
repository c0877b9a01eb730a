// `who`'s columns: a header, each connection's front end and address, and
// every column as wide as its widest value, whatever the rows hold.
#include "server/who_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using board::lines::OnLine;

class WhoText : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) tz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (tz_)
            setenv("TZ", tz_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::optional<std::string> tz_;
};

TEST_F(WhoText, NobodyOnLineIsTheHeaderAlone) {
    EXPECT_EQ(board::server::who_text({}), "LINE  USER-ID  SINCE  FRONT END  ADDRESS  WHERE\n");
}

TEST_F(WhoText, EachConnectionInColumnsUnderTheHeader) {
    // 2026-12-24 08:54:47 UTC
    const std::vector<OnLine> rows{
        {0, true, "Sysop", 1798102487, "127.0.0.1", "telnet", "Lumbola"},
        {3, true, "A-long-user-id", 1798102487, "2001:db8::7", "ssh", "main menu"},
        {12, false, "", 0, "198.51.100.7", "web", ""},
        // Still in its key exchange: no user-id nor where yet.
        {40, false, "ignored", 5, "192.0.2.1", "ssh", "ignored"},
    };
    EXPECT_EQ(board::server::who_text(rows),
              "LINE  USER-ID         SINCE                FRONT END  ADDRESS       WHERE\n"
              "0     Sysop           2026-12-24 08:54:47  telnet     127.0.0.1     Lumbola\n"
              "3     A-long-user-id  2026-12-24 08:54:47  ssh        2001:db8::7   main menu\n"
              "12    -               -                    web        198.51.100.7  logging on\n"
              "40    -               -                    ssh        192.0.2.1     logging on\n");
}

}  // namespace
