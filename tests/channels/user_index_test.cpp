// The board's look-up of a logged-on caller by user-id answers as a walk of
// every line would, through each change of who is on a line.
#include "host/board.h"
#include "host/host_services.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>

namespace {

using testing_support::Caller;
using testing_support::TestBoard;

// The first line whose logged-on caller has this user-id, case aside.
int walk(const board::channels::ChannelTable& table, const char* user_id) {
    for (int i = 0; i < table.count(); ++i) {
        const auto& c = table.at(i);
        if (c.logged_on && strncasecmp(c.account.user_id, user_id, sizeof c.account.user_id) == 0)
            return i;
    }
    return -1;
}

void expect_agreement(const board::channels::ChannelTable& table, const char* step) {
    for (const char* id : {"Alice", "ALICE", "bob", "Bob", "Robert", "Carol", "Alic", ""})
        EXPECT_EQ(table.find_user(id), walk(table, id)) << step << ": " << id;
}

TEST(UserIndex, AgreesWithAWalkThroughLogonsSeatsRenamesAndLogoffs) {
    TestBoard t(4);
    board::Board& b = t.board();
    for (const char* id : {"Alice", "Bob", "Carol"})
        t.add_user(Caller{id});
    const auto& table = b.channels();

    t.logon(0, Caller{"Alice"});
    t.logon(1, Caller{"Bob"});
    expect_agreement(table, "two logons");
    ASSERT_EQ(table.find_user("alice"), 0);
    ASSERT_EQ(table.find_user("BOB"), 1);

    b.seat(1, 3);
    expect_agreement(table, "Bob seated on line 3");
    EXPECT_EQ(table.find_user("bob"), 3);

    // A module writes another user-id into the live record of a caller.
    board::HostServices& services = b;
    b.call(3, -1, [&] { std::strcpy(services.hand_out_account(3)->user_id, "Robert"); });
    expect_agreement(table, "Bob renamed Robert");
    EXPECT_EQ(table.find_user("robert"), 3);
    EXPECT_EQ(table.find_user("bob"), -1);

    t.logoff(0);
    expect_agreement(table, "Alice logged off");
    EXPECT_EQ(table.find_user("alice"), -1);

    // Alice again, on the line Bob had before; then the next caller of line 0.
    t.logon(1, Caller{"Alice"});
    b.new_caller(0, true);
    expect_agreement(table, "Alice on line 1");
    EXPECT_EQ(table.find_user("Alice"), 1);

    t.logoff(3);
    t.logoff(1);
    expect_agreement(table, "everybody off");
    EXPECT_EQ(table.find_user("robert"), -1);
}

}  // namespace
