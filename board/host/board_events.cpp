// Caller and system events, each turned into atomic calls of the modules.
#include "accounts/account_layout.h"
#include "accounts/ssh_keys.h"
#include "core/log_line.h"
#include "host/board.h"
#include "host/logon_log.h"
#include "host/user_charset.h"

#include <algorithm>

namespace board {

void Board::new_caller(int channel, bool line_editing) {
    channels::Channel& c = channels_.at(channel);
    c.output.new_caller(line_editing);
    after_flush_.drop(channel);
    c.forget_caller();
    channels_.reindex(channel);
}

void Board::caller_gone(int channel) {
    // Nothing held now can reach the caller; nor may it reach the next one.
    channels_.at(channel).output.new_caller(false);
    after_flush_.drop(channel);
}

Status Board::logon(int channel, const std::string& user_id) {
    if (channel < 0 || channel >= channels_.count()) return failure("no such line");
    if (channels_.find_user(user_id.c_str()) >= 0) return failure(user_id + " is already on line");
    channels::Channel& c = channels_.at(channel);
    bool ok = false;
    call(channel, -1, [&] {
        auto account = accounts_.find(user_id);
        if (!account) return;
        accounts::set_logons(*account, accounts::logons(*account) + 1);
        accounts::set_last_logon(*account, static_cast<uint32_t>(clock().wall_now()));
        accounts_.update(*account);
        c.logged_on = true;
        ++logons_changed_;
        c.account = *account;
        channels_.reindex(channel);
        c.account_snapshot = *account;
        c.since = clock().wall_now();
        c.where = "main menu";
        c.module = -1;
        c.record = ChannelRecord{};
        // The module areas start empty for every caller, whichever front end
        // brought it: nothing of the caller before is stored as this one's.
        std::fill(c.areas.begin(), c.areas.end(), uint8_t{0});
        channels_.set_class(channel, CLASS_ONLINE);
        const auto logons = board_state_.count_system_logon();
        if (!logons) throw records::Error(logons.error());
        call_state_.system->system_figure = *logons;
        const std::time_t at = clock().wall_now();
        record_logon(store_, at);
        logon_hours_.add(at);
        ok = true;
    });
    if (!ok) return failure("no account " + user_id);
    for (std::size_t m = 0; m < modules_.size(); ++m) {
        if (modules_[m].shut_down || modules_[m].record->logon == nullptr) continue;
        call(channel, static_cast<int>(m), "logon", [&] { modules_[m].record->logon(); });
    }
    return {};
}

void Board::logoff(int channel) {
    channels::Channel& c = channels_.at(channel);
    if (!c.logged_on) return;
    // A form left open by a hang-up ends first, unused.
    if (in_form(channel)) form_hangup(channel);
    channels_.set_class(channel, CLASS_LOGGING_OFF);
    for (std::size_t m = 0; m < modules_.size(); ++m) {
        if (modules_[m].shut_down || modules_[m].record->logoff == nullptr) continue;
        call(channel, static_cast<int>(m), "logoff", [&] { modules_[m].record->logoff(); });
    }
    call(channel, -1, [&] {
        c.logged_on = false;
        ++logons_changed_;
        channels_.reindex(channel);
        c.module = -1;
        c.where = "idle";
        channels_.set_class(channel, CLASS_FREE);
    });
}

void Board::enter_module(int channel, int module) {
    channels::Channel& c = channels_.at(channel);
    c.module = module;
    c.record.module_state = modules_.at(static_cast<std::size_t>(module)).state;
    c.record.substate = 0;
    c.where = modules_.at(static_cast<std::size_t>(module)).name;
    ++places_changed_;
}

int16_t Board::input(int channel, std::string_view line) {
    channels::Channel& c = channels_.at(channel);
    if (!c.logged_on || c.module < 0) return 0;
    const int module = c.module;
    if (modules_[static_cast<std::size_t>(module)].shut_down) return 0;
    int16_t result = 0;
    const std::string text(line);
    call(channel, module, "input", [&] {
        call_state_.set_input_line(text);
        result = modules_[static_cast<std::size_t>(module)].record->input();
    });
    if (result == 0) {
        c.module = -1;
        c.where = "main menu";
        ++places_changed_;
    }
    return result;
}

void Board::daily_cleanup() {
    // What the modules audit of it (the draw, its winner) is the log's too.
    audit_.echo_committed([](const audit::Entry& e) {
        log_watched("daily cleanup: %s: %s", e.summary.c_str(), e.detail.c_str());
    });
    for (std::size_t m = 0; m < modules_.size(); ++m) {
        if (modules_[m].shut_down || modules_[m].record->daily_cleanup == nullptr) continue;
        call(-1, static_cast<int>(m), "daily cleanup",
             [&] { modules_[m].record->daily_cleanup(); });
    }
    audit_.echo_committed({});
}

std::optional<int64_t> Board::timers_due_ms() {
    std::optional<int64_t> due = scheduler_.next_due_ms();
    if (due && writes_held())
        due = std::max(*due,
                       clock().calendar_at(clock().now_ms() + records::DiskReserve::LOOK_EVERY_MS));
    return due;
}

Status Board::delete_account(const std::string& user_id) {
    // Every module's routine for the account is a call that writes.
    if (writes_held()) return failure(records::DISK_FULL_TEXT);
    if (channels_.find_user(user_id.c_str()) >= 0) return failure(user_id + " is on line");
    auto account = accounts_.find(user_id);
    if (!account) return failure("no account " + user_id);
    const std::string id = accounts::user_id(*account);
    bool removed = false;
    // The account and every module's records of it go in one call; each
    // module's routine runs in it as an inner call of its own.
    transaction("account deletion", [&] {
        for (std::size_t m = 0; m < modules_.size(); ++m) {
            if (modules_[m].shut_down || modules_[m].record->delete_account == nullptr) continue;
            call(-1, static_cast<int>(m), "account deletion",
                 [&] { modules_[m].record->delete_account(id.c_str()); });
        }
        removed = accounts_.remove(id);
        if (removed) {
            // What the board keeps beside the account goes with it: a new
            // account of that user-id is somebody else.
            forget_charset(store_, id);
            accounts::KeyTable(store_).clear(id);
        }
    });
    if (!removed) return failure("cannot delete " + user_id);
    return {};
}

void Board::shutdown() {
    for (std::size_t m = 0; m < modules_.size(); ++m) {
        if (modules_[m].shut_down) continue;
        if (modules_[m].record != nullptr && modules_[m].record->shutdown != nullptr)
            call(-1, static_cast<int>(m), "shutdown", [&] { modules_[m].record->shutdown(); });
        // Set for modules without a shutdown routine too. The other events test this flag, and a
        // second shutdown() finds nothing left to do.
        modules_[m].shut_down = true;
        // No routine of a module runs after its shutdown.
        scheduler_.drop_owner(static_cast<int>(m));
    }
}

int Board::run_due_timers() {
    int ran = 0;
    if (writes_held()) return ran;
    while (auto timer = scheduler_.pop_due(clock().calendar_ms())) {
        if (timer->owner >= 0 && modules_.at(static_cast<std::size_t>(timer->owner)).shut_down)
            continue;
        call(-1, timer->owner, "timer", [&] { timer->routine(); });
        ++ran;
    }
    return ran;
}

}  // namespace board
