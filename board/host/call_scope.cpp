// One host call, start to finish. A CallScope binds the host data and opens
// the call; whatever way the routine leaves (a return, the store's error, any
// other exception), the scope ends the call. A call that ends by an exception
// is rolled back and stops the board: the module's memory may no longer match
// its files, and nothing of the call may reach a caller. A call may also be
// abandoned on purpose (a module start that fails): rolled back, the board
// going on.
#include "core/exit_status.h"
#include "core/log_line.h"
#include "host/board.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace board {

class Board::CallScope {
  public:
    CallScope(Board& b, int channel, int module) : b_(b), inner_(b.in_call_) {
        if (inner_) {
            // An inner call: its own host data; the outer call's comes back at its end.
            saved_ = b_.call_state_.save();
            saved_module_ = b_.calling_module_;
            saved_channel_ = b_.calling_channel_;
        } else {
            b_.in_call_ = true;
            if (!b_.store_.in_call()) b_.store_.begin_call();
            b_.touched_channels_.clear();
        }
        b_.calling_module_ = module;
        b_.calling_channel_ = channel;
        b_.message_files_.reset_selection();
        b_.call_state_.begin(b_.channels_, channel, b_.module_area(channel, module));
        if (channel >= 0) b_.touched_channels_.push_back(channel);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    ~CallScope() {
        b_.call_state_.end();
        if (inner_) {
            b_.call_state_.restore(std::move(saved_));
            b_.calling_module_ = saved_module_;
            b_.calling_channel_ = saved_channel_;
            return;
        }
        b_.message_files_.reset_selection();
        b_.in_call_ = false;
        b_.calling_module_ = -1;
        b_.calling_channel_ = -1;
    }

    bool inner() const { return inner_; }

  private:
    Board& b_;
    bool inner_;
    CallState::Saved saved_{};
    int saved_module_ = -1;
    int saved_channel_ = -1;
};

uint8_t* Board::module_area(int channel, int module) {
    if (channel < 0 || module < 0) return nullptr;
    channels::Channel& c = channels_.at(channel);
    if (c.areas.empty()) return nullptr;
    return c.areas.data() + modules_.at(static_cast<std::size_t>(module)).area_offset;
}

void Board::write_back_accounts() {
    // Live records that a module changed reach the user file in the same
    // transaction, so the file and the live record never diverge.
    for (int ch : touched_channels_) {
        channels::Channel& c = channels_.at(ch);
        if (!c.logged_on) continue;
        if (std::memcmp(&c.account, &c.account_snapshot, sizeof c.account) == 0) continue;
        // A module may have written another user-id into the live record.
        channels_.reindex(ch);
        accounts_.update(c.account);
        c.account_snapshot = c.account;
    }
}

void Board::fail_stop(const std::string& what, const std::string& why) {
    // Nothing held for the callers goes out: the calls it came from are undone.
    log_event("%s, stopping: %s", what.c_str(), why.c_str());
    audit_.log_failure(what + ": " + why);
    std::fflush(stderr);
    std::_Exit(EXIT_STOPPED);
}

void Board::call(int channel, int module, const std::function<void()>& fn) {
    call(channel, module, nullptr, fn);
}

void Board::call(int channel, int module, const char* routine, const std::function<void()>& fn) {
    run_call(channel, module, routine, fn);
}

void Board::transaction(const std::function<void()>& fn) {
    run_call(-1, -1, nullptr, fn);
}

void Board::transaction(const char* routine, const std::function<void()>& fn) {
    run_call(-1, -1, routine, fn);
}

namespace {
// Thrown through a call that is given up on, to its scope.
struct Abandoned {};
}  // namespace

bool Board::call_or_abandon(int channel, int module, const char* routine,
                            const std::function<bool()>& fn) {
    // Only a call of its own can be undone alone: what the turn's earlier
    // calls did commits first.
    commit_group();
    return run_call(channel, module, routine, [&] {
        if (!fn()) throw Abandoned{};
    });
}

bool Board::run_call(int channel, int module, const char* routine,
                     const std::function<void()>& fn) {
    std::string failed;  // why the call ended by an exception
    bool abandoned = false;
    {
        CallScope scope(*this, channel, module);
        try {
            fn();
            if (!scope.inner()) write_back_accounts();
        } catch (const records::Error& e) {
            // The store's own error: the commit cannot be trusted any more.
            store_.rollback_call();
            rolled_back();
            fail_stop("commit failed", e.what());
        } catch (const Abandoned&) {
            if (scope.inner()) failed = "an inner call was abandoned";
            abandoned = true;
        } catch (const std::exception& e) {
            failed = e.what();
        } catch (...) {
            failed = "an exception of unknown type";
        }
        if (failed.empty() && !abandoned && !scope.inner() && !store_.brackets_balanced()) {
            log_event("module %s left record files selected",
                      module >= 0 ? modules_[static_cast<std::size_t>(module)].name.c_str() : "-");
            store_.reset_brackets();
        }
    }
    if (abandoned && failed.empty()) {
        // Given up on: nothing it wrote is kept, and the board goes on.
        if (store_.in_call()) store_.rollback_call();
        rolled_back();
        store_.reset_brackets();
        return false;
    }
    if (!failed.empty()) {
        if (store_.in_call()) store_.rollback_call();
        rolled_back();
        std::string who = module >= 0 && module < static_cast<int>(modules_.size())
                              ? "module " + modules_[static_cast<std::size_t>(module)].name
                              : std::string("the board");
        if (routine != nullptr) who += std::string(" (") + routine + ")";
        fail_stop("a call of " + who + " failed", failed);
    }
    if (!in_call_ && !group_commit_) commit_group();
    return true;
}

}  // namespace board
