// One record operation and the transaction it runs in.
#pragma once

#include "records/state.h"

#include <type_traits>

namespace board::records::detail {

// Inside a call: joins the call's transaction, beginning it if needed.
// Outside a call: begins a transaction of the operation's own. Operations
// nest; only the outermost one begins and ends.
void begin_operation(State& s);
// Outside a call: commits (ok) or rolls back the operation's transaction.
// Either way no walk stays active afterwards. Throws only when a commit fails,
// after rolling back.
void end_operation(State& s, bool ok);
// COMMIT of the open transaction; notes a committed write for the next flush
// of the WAL. False when the COMMIT failed.
bool commit(State& s);
// Records a storage failure; inside a call it fails the call.
void note_storage_failure(State& s, const StorageError& error);
// Stops every handle's walk, so no read statement stays active.
void stop_walks(State& s);

// Begins an operation on construction; ends it on commit(), or rolls it back
// when left without one.
class OperationScope {
  public:
    explicit OperationScope(State& s) : s_(s) { begin_operation(s); }
    ~OperationScope() {
        if (!ended_) end_operation(s_, false);
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;
    void commit() {
        ended_ = true;
        end_operation(s_, true);
    }

  private:
    State& s_;
    bool ended_ = false;
};

// Runs `work` as one record operation of the (open) store `s`.
template <class Work> auto run_operation(State& s, Work&& work) -> decltype(work()) {
    OperationScope scope(s);
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            scope.commit();
        } else {
            auto result = work();
            scope.commit();
            return result;
        }
    } catch (const StorageError& error) {
        note_storage_failure(s, error);
        throw;
    }
}

}  // namespace board::records::detail
