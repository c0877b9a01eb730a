#include "host/board.h"

#include "accounts/account_layout.h"
#include "host/pending_form.h"
#include "host/services.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace board {

Board::Board(BoardConfig config) : config_(std::move(config)) {
    channels_.resize(config_.lines, config_.hall);
    call_state_.bind_channels(channels_);
    fill_host_api(api_, context_, call_state_);
}

Board::~Board() {
    accounts_.close();
    audit_.close();
    board_state_.close();
    public_raffle_.close();
    store_.close_database();
    message_files_.close_all();
    for (auto& m : modules_)
        if (m.library != nullptr) dlclose(m.library);
}

void* Board::allocate(std::size_t size) {
    module_memory_.push_back(std::make_unique<uint8_t[]>(size));
    return module_memory_.back().get();
}

char* Board::next_number_text() {
    char* out = number_texts_[next_number_text_];
    next_number_text_ ^= 1;
    return out;
}

Status Board::open() {
    std::error_code ec;
    std::filesystem::create_directories(config_.data_dir, ec);
    try {
        store_.open_database(config_.data_dir);
    } catch (const records::Error& e) {
        return failure(e.what());
    }
    // The trail is stamped by the wall clock; a board whose calendar runs
    // scaled gives its own time beside it.
    const auto* real = dynamic_cast<const events::RealClock*>(&clock());
    const bool scaled = real != nullptr && real->scale() != 1.0;
    auto board_time = [this] { return clock().wall_now(); };
    if (Status s = scaled ? audit_.open(config_.data_dir, {}, board_time)
                          : audit_.open(config_.data_dir, board_time);
        !s)
        return s;
    if (Status s = board_state_.open(); !s) return s;
    if (Status s = public_raffle_.open(); !s) return s;
    try {
        logon_hours_.open(store_);
    } catch (const records::Error& e) {
        return failure(std::string("logons: ") + e.what());
    }
    store_.set_write_hook([this](std::string_view file, records::Change change,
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
    if (Status s = install_virgin_files(); !s) return s;
    if (!accounts_.open())
        return failure("cannot open " + (config_.data_dir / accounts::USER_FILE).string());
    return {};
}

Status Board::install_virgin_files() {
    // The empty copy of the player file that a raffle reset starts from: made
    // here when missing, so nobody has to hand-edit a binary file.
    try {
        if (!store_.stored_record_length("ZORFAPLY.VIR"))
            store_.replace_all("ZORFAPLY.VIR", 3030, {});
    } catch (const records::Error& e) {
        return failure(e.what());
    }
    return {};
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

const std::string& Board::module_name(int module) const {
    return modules_.at(static_cast<std::size_t>(module)).name;
}

void Board::declare_area(std::size_t size) {
    LoadedModule& m = modules_.at(static_cast<std::size_t>(calling_module_));
    m.area_offset = area_total_;
    m.area_size = size;
    area_total_ += size;
    channels_.size_areas(area_total_);
}

std::string Board::binding_problem(ModuleEntry entry) {
    // The module gets the table before anything of it runs, and says which
    // version of the table it was built for.
    const uint32_t built_for = entry.bind(&api_);
    if (built_for >= 1 && built_for <= HOST_API_VERSION) return {};
    return "was built for host table version " + std::to_string(built_for) +
           ", this board has version " + std::to_string(HOST_API_VERSION);
}

Status Board::load_module(ModuleEntry entry, const std::string& name) {
    if (entry.bind == nullptr || entry.init == nullptr)
        return failure(name + ": no bind or init routine");
    if (std::string why = binding_problem(entry); !why.empty()) return failure(name + ": " + why);
    modules_.push_back(LoadedModule{});
    modules_.back().name = name;
    modules_.back().area_offset = area_total_;
    const int index = static_cast<int>(modules_.size()) - 1;
    store_.take_open_failure();
    message_files_.take_start_failure();
    std::string why;
    const bool started = call_or_abandon(-1, index, "init", [&] {
        entry.init();
        // A record file the module cannot open (of another record length,
        // say) stops the start: the module would run without its files. So
        // does a message file that cannot be had, or an option missing from
        // it. What the start wrote before is undone with it.
        why = store_.take_open_failure();
        if (why.empty()) why = message_files_.take_start_failure();
        if (why.empty() && modules_.back().record == nullptr) why = "the module did not register";
        return why.empty();
    });
    if (!started) {
        drop_failed_module();
        return failure(name + ": " + why);
    }
    return {};
}

void Board::drop_failed_module() {
    // None of its routines may run again: its timers go, and its entry with
    // its channel area, so neither a shutdown nor a caller reaches it.
    scheduler_.drop_owner(static_cast<int>(modules_.size()) - 1);
    area_total_ = modules_.back().area_offset;
    channels_.size_areas(area_total_);
    modules_.pop_back();
}

channels::Channel* Board::channel_of_user(const char* user_id) {
    int ch = channels_.find_user(user_id);
    return ch < 0 ? nullptr : &channels_.at(ch);
}

AccountRecord* Board::hand_out_account(int channel) {
    // A line without a caller has no account: an empty stand-in.
    if (channel < 0 || channel >= channels_.count() || !channels_.at(channel).logged_on) {
        std::memset(&nobody_, 0, sizeof nobody_);
        return &nobody_;
    }
    channels::Channel& c = channels_.at(channel);
    touched_channels_.push_back(channel);
    return &c.account;
}

void Board::deliver(int channel, std::string_view bytes) {
    if (bytes.empty() || !config_.deliver) return;
    config_.deliver(channel, bytes);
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

void Board::rolled_back() {
    audit_.after_rollback();
    public_raffle_.after_rollback();
    logon_hours_.after_rollback();
}

void Board::commit_group() {
    if (in_call_) return;
    if (store_.in_call()) {
        if (Status committed = store_.commit_call(); !committed) {
            rolled_back();
            fail_stop("commit failed", committed.error());
        }
        audit_.after_commit();
    }
    // Only now, with the calls on disk, does their output reach the callers:
    // with the WAL flushed in the background, once its flush is done.
    release_flushed();
    std::vector<std::pair<int, std::string>> released;
    for (int ch = 0; ch < channels_.count(); ++ch) {
        channels::Channel& c = channels_.at(ch);
        if (!c.output.pending()) continue;
        std::string out = c.output.release();
        // A caller in a form learns on its status line that a message waits.
        if (c.output.waiting() && c.form != nullptr) out += c.form->note_waiting();
        released.emplace_back(ch, std::move(out));
    }
    // Output for a line or two: flushing here is quicker than the hand-over
    // to the flusher's thread and back.
    const bool here = !released.empty() && released.size() <= inline_flush_lines_ &&
                      after_flush_.empty() && store_.flushing_in_background();
    const std::uint64_t flush = store_.flush_commits(here);
    public_raffle_.after_commit(flush);
    logon_hours_.after_commit(flush);
    public_raffle_.release(store_.flushed());
    logon_hours_.release(store_.flushed());
    if (here && store_.flushed() < flush) {
        store_.flush_here();
        release_flushed();
    }
    const bool wait = store_.flushed() < flush;
    for (auto& [ch, out] : released) {
        if (wait)
            after_flush_.hold(flush, ch, std::move(out));
        else
            deliver(ch, out);
    }
}

Status Board::flush_in_background(std::function<void()> flushed, std::size_t inline_lines) {
    if (in_call_ || store_.in_call()) return failure("the WAL's flush cannot move inside a call");
    try {
        store_.flush_in_background(std::move(flushed));
        inline_flush_lines_ = inline_lines;
    } catch (const records::Error& e) {
        // Its first flush failed: the disk fails as at a commit.
        fail_stop("commit failed", e.what());
    }
    return {};
}

void Board::flush_at_commit() {
    if (!store_.flushing_in_background()) return;
    store_.wait_for_flush(store_.flush_commits());
    release_flushed();
    store_.flush_at_commit();
}

void Board::release_flushed() {
    if (after_flush_.empty() && !store_.flushing_in_background()) return;
    if (const std::string why = store_.flush_failure(); !why.empty())
        fail_stop("commit failed", why);
    public_raffle_.release(store_.flushed());
    logon_hours_.release(store_.flushed());
    after_flush_.release(store_.flushed(),
                         [this](int channel, std::string_view bytes) { deliver(channel, bytes); });
}

bool Board::output_pending(int channel) const {
    return channels_.at(channel).output.pending() || after_flush_.holds(channel);
}

}  // namespace board
