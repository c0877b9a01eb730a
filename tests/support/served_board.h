// A fixture for tests of the board program from a telnet caller's side: a
// fresh board made by `init`, its members added, served for the case and
// stopped after it.
#pragma once

#include "board_process.h"
#include "telnet_client.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct Member {
    std::string id;
    std::string password;
    std::vector<std::string> options;  // more of `user add`'s, e.g. --credits N
};

class ServedBoardTest : public ::testing::Test {
  protected:
    // `env` ("NAME=value") goes to every command and the server.
    explicit ServedBoardTest(std::vector<Member> members = {{"Alice", "sesame-42", {}}},
                             std::string_view name = "quendril-served",
                             std::vector<std::string> env = {})
        : members_(std::move(members)), board_(name, std::move(env)) {}

    void SetUp() override;
    void TearDown() override;
    // Changes to the board after the members were added, before it serves.
    virtual void prepare() {}

    // Connects `c` and logs the member `id` on, to the main menu.
    void log_on(TelnetClient& c, const std::string& id);
    const std::string& password_of(const std::string& id) const;
    const fs::path& data_dir() const { return board_.data_dir(); }

    std::vector<Member> members_;
    BoardProcess board_;
};

}  // namespace testing_support
