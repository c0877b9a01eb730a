// Counting a record file leaves no statement going, whatever the handle did
// before: a statement left going would keep the files locked after the call.
#include "fixture.h"

#include <sqlite3.h>

namespace records_test {
namespace {

int busy_statements(sqlite3* db) {
    int busy = 0;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st != nullptr;
         st = sqlite3_next_stmt(db, st))
        busy += sqlite3_stmt_busy(st) != 0 ? 1 : 0;
    return busy;
}

TEST_F(RecordsTest, CountingEndsTheWalkOfAHandleThatLookedUpAKey) {
    RecordFile players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    insert_ids(players, PLAYER_LENGTH, {"Counter", "alice", "bob", "carol"});
    for (bool in_call : {false, true}) {
        SCOPED_TRACE(in_call ? "inside a call" : "outside a call");
        if (in_call) store.begin_call();
        Record buffer(PLAYER_LENGTH);
        select_file(players);
        // A walk going, then a key look-up that moves the position elsewhere.
        ASSERT_EQ(step_record(buffer.data(), STEP_FIRST), 1);
        ASSERT_EQ(step_record(buffer.data(), STEP_NEXT), 1);
        ASSERT_EQ(get_record_equal(buffer.data(), "alice", 0, GET_EQUAL), 1);
        EXPECT_EQ(count_records(buffer.data()), 4);
        EXPECT_EQ(user_id_of(buffer), "carol");
        restore_file();
        if (in_call) {
            ASSERT_TRUE(store.commit_call());
        }
        EXPECT_EQ(busy_statements(store.connection()), 0);
    }
}

}  // namespace
}  // namespace records_test
