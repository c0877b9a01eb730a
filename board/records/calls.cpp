// begin_call / commit_call / rollback_call: one transaction per host call.
#include "records/files.h"
#include "records/operation.h"
#include "records/state.h"

#include <sqlite3.h>

namespace board::records {
namespace {

using detail::State;

void roll_back(State& s) {
    if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void end_call(State& s) {
    s.in_call = false;
    s.transaction_open = false;
    s.call_failure.clear();
    detail::detach_unused(s);
}

}  // namespace

void begin_call() {
    State& s = detail::open_state();
    if (s.in_call) throw Error("begin_call: a call is already open");
    s.in_call = true;
    s.call_failure.clear();
}

bool commit_call(std::string& error) {
    if (!database_open()) {
        error = "commit_call: the database is not open";
        return false;
    }
    State& s = detail::state();
    if (!s.in_call) {
        error = "commit_call: no call is open";
        return false;
    }
    detail::stop_walks(s);
    std::string failure = s.call_failure;
    if (failure.empty() && s.transaction_open) {
        if (sqlite3_get_autocommit(s.db))
            failure = "the call's transaction was ended by SQLite after an error";
        else if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            failure = std::string("COMMIT: ") + sqlite3_errmsg(s.db);
    }
    if (!failure.empty()) {
        roll_back(s);
        error = failure;
    }
    end_call(s);
    return failure.empty();
}

void rollback_call() {
    State& s = detail::open_state();
    if (!s.in_call) return;
    detail::stop_walks(s);
    roll_back(s);
    end_call(s);
}

bool in_call() {
    return database_open() && detail::state().in_call;
}

void ensure_transaction() {
    State& s = detail::open_state();
    if (!s.in_call) return;
    detail::begin_operation(s);
    detail::end_operation(s, true);
}

}  // namespace board::records

namespace board::records {

void note_open_failure(std::string why) {
    detail::state().open_failure = std::move(why);
}

std::string take_open_failure() {
    std::string s;
    s.swap(detail::state().open_failure);
    return s;
}

}  // namespace board::records
