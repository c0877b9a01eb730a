/*
 * Builds a board with the program's own commands and serves it for one test. SetUp makes the
 * board, adds the members, calls prepare() and starts the server, stopping at the first failure.
 */
#include "served_board.h"

#include <stdexcept>

namespace testing_support {

void ServedBoardTest::SetUp() {
    const auto made = board_.command({"init"});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const Member& m : members_) {
        std::vector<std::string> add{"user", "add", m.id, "--password-stdin"};
        add.insert(add.end(), m.options.begin(), m.options.end());
        const auto added = board_.command(add, m.password + "\n");
        ASSERT_EQ(added.status, 0) << added.err;
    }
    // A failed ASSERT inside prepare() returns only from prepare(); the wrapper makes SetUp stop
    // too.
    ASSERT_NO_FATAL_FAILURE(prepare());
    std::string error;
    ASSERT_TRUE(board_.start({}, error)) << error;
}

void ServedBoardTest::TearDown() {
    // googletest calls this even after a fatal failure in SetUp, when no server may be running.
    if (board_.running()) board_.server().stop();
}

const std::string& ServedBoardTest::password_of(const std::string& id) const {
    for (const Member& m : members_)
        if (m.id == id) return m.password;
    throw std::invalid_argument("no member " + id);
}

void ServedBoardTest::log_on(TelnetClient& c, const std::string& id) {
    ASSERT_TRUE(c.connect(board_.port()));
    ASSERT_TRUE(c.expect("User-ID: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line(id));
    ASSERT_TRUE(c.expect("Password: ")) << c.excerpt();
    ASSERT_TRUE(c.send_line(password_of(id)));
    ASSERT_TRUE(c.expect("Select: ")) << c.excerpt();
}

}  // namespace testing_support
