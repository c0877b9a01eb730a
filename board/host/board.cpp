#include "host/board.h"

#include "accounts/account_layout.h"
#include "audit/audit.h"
#include "forms/session.h"
#include "host/call_state.h"
#include "host/message_selection.h"
#include "records/admin.h"
#include "records/store.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace board {

static Board* active_board = nullptr;

Board* Board::active() {
    return active_board;
}

Board::Board(BoardConfig config) : config_(std::move(config)) {
    active_board = this;
    channels_.resize(config_.lines);
}

Board::~Board() {
    accounts_.close();
    records::close_database();
    for (auto& m : modules_)
        if (m.library != nullptr) dlclose(m.library);
    close_all_message_files();
    reset_host_data();
    if (active_board == this) active_board = nullptr;
}

bool Board::open(std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(config_.data_dir, ec);
    try {
        records::open_database(config_.data_dir);
    } catch (const records::Error& e) {
        error = e.what();
        return false;
    }
    audit::open(config_.data_dir, [this] { return clock().wall_now(); });
    records::set_write_hook([this](std::string_view file, records::Change change,
                                   std::span<const std::uint8_t> record) {
        // A module that rewrites an on-line caller's record in the user file
        // changes the caller's live record too, so the logoff cannot undo it.
        if (change != records::Change::Updated || file != accounts::USER_FILE ||
            record.size() != sizeof(AccountRecord))
            return;
        AccountRecord a;
        std::memcpy(&a, record.data(), sizeof a);
        int ch = channels_.find_user(a.user_id);
        if (ch < 0) return;
        channels_.at(ch).account = a;
        channels_.at(ch).account_snapshot = a;
    });
    bind_host_data(*this);
    if (!install_virgin_files(error)) return false;
    if (!accounts_.open()) {
        error = "cannot open " + (config_.data_dir / accounts::USER_FILE).string();
        return false;
    }
    return true;
}

bool Board::install_virgin_files(std::string& error) {
    // The empty copy of the player file that a raffle reset starts from: made
    // here when missing, so nobody has to hand-edit a binary file.
    try {
        if (!records::stored_record_length("ZORFAPLY.VIR"))
            records::replace_all("ZORFAPLY.VIR", 3030, {});
    } catch (const records::Error& e) {
        error = e.what();
        return false;
    }
    return true;
}

int Board::module_of_state(int16_t state) const {
    for (std::size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].state == state) return static_cast<int>(i);
    return -1;
}

void Board::register_record(ModuleRecord* record, int16_t& state_out) {
    LoadedModule& m = modules_.at(static_cast<std::size_t>(calling_module_));
    m.record = record;
    m.state = static_cast<int16_t>(calling_module_ + 1);
    if (record != nullptr && record->name[0] != '\0')
        m.name.assign(record->name, strnlen(record->name, sizeof record->name));
    state_out = m.state;
}

void Board::declare_area(std::size_t size) {
    LoadedModule& m = modules_.at(static_cast<std::size_t>(calling_module_));
    m.area_offset = area_total_;
    m.area_size = size;
    area_total_ += size;
    channels_.size_areas(area_total_);
}

bool Board::load_module(InitRoutine init, const std::string& name, std::string& error) {
    modules_.push_back(LoadedModule{});
    modules_.back().name = name;
    const int index = static_cast<int>(modules_.size()) - 1;
    records::take_open_failure();
    call(-1, index, [init] { init(); });
    // A record file the module cannot open (of another record length, say)
    // stops the start: the module would run without its files.
    if (std::string failure = records::take_open_failure(); !failure.empty()) {
        error = name + ": " + failure;
        return false;
    }
    if (modules_.back().record == nullptr) {
        error = name + ": the module did not register";
        return false;
    }
    return true;
}

channels::Channel* Board::channel_of_user(const char* user_id) {
    int ch = channels_.find_user(user_id);
    return ch < 0 ? nullptr : &channels_.at(ch);
}

AccountRecord* Board::hand_out_account(int channel) {
    static AccountRecord nobody{};  // a line without a caller has no account
    if (channel < 0 || channel >= channels_.count()) {
        std::memset(&nobody, 0, sizeof nobody);
        return &nobody;
    }
    channels::Channel& c = channels_.at(channel);
    if (!c.logged_on) {
        std::memset(&nobody, 0, sizeof nobody);
        return &nobody;
    }
    touched_channels_.push_back(channel);
    return &c.account;
}

void Board::deliver(int channel, std::string_view bytes) {
    if (bytes.empty() || !config_.deliver) return;
    config_.deliver(channel, bytes);
}

void Board::set_call_data(int channel, int module) {
    calling_module_ = module;
    calling_channel_ = channel;
    touched_channels_.clear();
    begin_host_call(*this, channel, module);
    if (channel >= 0) touched_channels_.push_back(channel);
}

void Board::write_back_accounts() {
    // Live records that a module changed reach the user file in the same
    // transaction, so the file and the live record never diverge.
    for (int ch : touched_channels_) {
        channels::Channel& c = channels_.at(ch);
        if (!c.logged_on) continue;
        if (std::memcmp(&c.account, &c.account_snapshot, sizeof c.account) == 0) continue;
        accounts_.update(c.account);
        c.account_snapshot = c.account;
    }
}

void Board::fail_stop(const std::string& why) {
    std::fprintf(stderr, "quendril-board: commit failed, stopping: %s\n", why.c_str());
    audit::log_failure(why);
    std::fflush(stderr);
    std::_Exit(70);
}

void Board::call(int channel, int module, const std::function<void()>& fn) {
    if (in_call_) {
        // A service that runs a module routine from inside another call joins it.
        fn();
        return;
    }
    in_call_ = true;
    if (!records::in_call()) records::begin_call();
    set_call_data(channel, module);
    try {
        fn();
        write_back_accounts();
    } catch (const records::Error& e) {
        records::rollback_call();
        audit::after_rollback();
        fail_stop(e.what());
    }
    if (!records::brackets_balanced()) {
        std::fprintf(stderr, "quendril-board: module %s left record files selected\n",
                     module >= 0 ? modules_[static_cast<std::size_t>(module)].name.c_str() : "-");
        records::reset_brackets();
    }
    end_host_call();
    in_call_ = false;
    calling_module_ = -1;
    calling_channel_ = -1;
    if (!group_commit_) commit_group();
}

void Board::hold_output(int channel, std::string_view text) {
    if (channel < 0 || channel >= channels_.count()) return;
    channels_.at(channel).output.hold(
        channel == calling_channel_ ? channels::Text::own : channels::Text::elsewhere, text);
}

void Board::hold_text(int channel, channels::Text kind, std::string_view text) {
    if (channel < 0 || channel >= channels_.count()) return;
    channels_.at(channel).output.hold(kind, text);
    if (!group_commit_ && !in_call_) commit_group();
}

void Board::announce(std::string_view text) {
    const std::string notice = "\r\n\x1b[1;33m*** " + std::string(text) + " ***\x1b[0m\r\n";
    for (int ch = 0; ch < channels_.count(); ++ch)
        if (channels_.at(ch).logged_on)
            channels_.at(ch).output.hold(channels::Text::elsewhere, notice);
    if (!group_commit_ && !in_call_) commit_group();
}

void Board::commit_group() {
    if (in_call_) return;
    if (records::in_call()) {
        std::string error;
        if (!records::commit_call(error)) {
            audit::after_rollback();
            fail_stop(error);
        }
        audit::after_commit();
    }
    // Only now, with the calls on disk, does their output reach the callers.
    for (int ch = 0; ch < channels_.count(); ++ch) {
        channels::Channel& c = channels_.at(ch);
        if (!c.output.pending()) continue;
        std::string out = c.output.release();
        // A caller in a form learns on its status line that a message waits.
        if (c.output.waiting() && c.form != nullptr) out += c.form->note_waiting();
        deliver(ch, out);
    }
}

}  // namespace board
