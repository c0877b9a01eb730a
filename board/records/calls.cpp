// begin_call / commit_call / rollback_call: one transaction per host call.
#include "records/files.h"
#include "records/operation.h"
#include "records/state.h"

#include <sqlite3.h>

namespace board::records {
namespace {

using detail::State;

// SQLite ends a transaction by itself after some errors; autocommit is then back on and a ROLLBACK
// would only fail.
void roll_back(State& s) {
    if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Runs once the transaction is over, because SQLite will not detach a database that an open
// transaction uses.
void end_call(State& s) {
    s.in_call = false;
    s.transaction_open = false;
    s.call_failure.clear();
    detail::detach_unused(s);
}

}  // namespace

// Starts no SQL transaction: transaction_open stays false, and a call that leaves it so commits
// without a COMMIT.
void Store::begin_call() {
    State& s = open_state();
    if (s.in_call) throw Error("begin_call: a call is already open");
    s.in_call = true;
    s.call_failure.clear();
}

Status Store::commit_call() {
    if (!database_open()) return board::failure("commit_call: the database is not open");
    State& s = *s_;
    if (!s.in_call) return board::failure("commit_call: no call is open");
    detail::stop_walks(s);
    // Copied because end_call clears it. A failure noted during the call skips COMMIT and leads to
    // the rollback below.
    std::string why = s.call_failure;
    if (why.empty() && s.transaction_open) {
        if (sqlite3_get_autocommit(s.db))
            why = "the call's transaction was ended by SQLite after an error";
        else if (!detail::commit(s))
            why = std::string("COMMIT: ") + sqlite3_errmsg(s.db);
    }
    // A failed COMMIT can leave the transaction open. The error text is already in `why`, before
    // ROLLBACK replaces SQLite's message.
    if (!why.empty()) roll_back(s);
    end_call(s);
    if (!why.empty()) return board::failure(why);
    return {};
}

void Store::rollback_call() {
    State& s = open_state();
    if (!s.in_call) return;
    detail::stop_walks(s);
    roll_back(s);
    end_call(s);
}

bool Store::in_call() const {
    return database_open() && s_->in_call;
}

// Runs an empty operation, reported as successful; outside a call it does nothing.
void Store::ensure_transaction() {
    State& s = open_state();
    if (!s.in_call) return;
    detail::begin_operation(s);
    detail::end_operation(s, true);
}

void Store::note_open_failure(std::string why) {
    s_->open_failure = std::move(why);
}

// The swap empties the stored text, so each failure is handed out once.
std::string Store::take_open_failure() {
    std::string s;
    s.swap(s_->open_failure);
    return s;
}

}  // namespace board::records
