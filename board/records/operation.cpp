/*
 * Counts nested operations so that only the outermost one opens or closes a transaction. Inside a
 * call the transaction stays open from one operation to the next, and the first storage failure is
 * kept, so that later outermost operations of that call are refused.
 */
#include "records/operation.h"

#include <sqlite3.h>

namespace board::records::detail {

void stop_walks(State& s) {
    for (auto& [key, handle] : s.handles) {
        if (handle->walk_live) {
            handle->walk.reset();
            handle->walk_live = false;
        }
    }
}

void begin_operation(State& s) {
    if (s.operation_depth++ > 0) return;
    try {
        if (s.in_call) {
            if (!s.call_failure.empty())
                throw Error("the call has already failed: " + s.call_failure);
            // Autocommit being on means SQLite has already rolled back; going on would write
            // outside the call's transaction.
            if (s.transaction_open && sqlite3_get_autocommit(s.db)) {
                s.call_failure = "the call's transaction was ended by SQLite after an error";
                throw Error(s.call_failure);
            }
        }
        if (!s.transaction_open) {
            // Deferred: a call that only reads commits without writing or
            // flushing anything; one process serves a data directory at a time.
            exec(s.db, "BEGIN");
            s.transaction_open = true;
        }
    } catch (const StorageError& error) {
        // OperationScope's destructor does not run when its constructor throws, so the depth is
        // taken back here.
        --s.operation_depth;
        note_storage_failure(s, error);
        throw;
    } catch (...) {
        --s.operation_depth;
        throw;
    }
}

void end_operation(State& s, bool ok) {
    if (--s.operation_depth > 0 || s.in_call) return;
    stop_walks(s);
    if (!s.transaction_open) return;
    s.transaction_open = false;
    if (ok && commit(s)) return;
    // Read before the ROLLBACK, which would replace the message.
    const std::string failure = ok ? std::string("COMMIT: ") + sqlite3_errmsg(s.db) : "";
    if (!sqlite3_get_autocommit(s.db)) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (ok) throw StorageError(failure);
}

bool commit(State& s) {
    // Asked before the COMMIT, which ends the transaction and its state.
    const bool writes = sqlite3_txn_state(s.db, nullptr) == SQLITE_TXN_WRITE;
    if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (writes) s.wrote_unflushed = true;
    return true;
}

void note_storage_failure(State& s, const StorageError& error) {
    if (s.in_call && s.call_failure.empty()) s.call_failure = error.what();
}

}  // namespace board::records::detail
