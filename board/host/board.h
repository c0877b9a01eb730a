// The board's core: the lines, the loaded modules, the clock and timers, and
// the one way a module routine is ever called (an atomic host call).
#pragma once

#include "accounts/account_store.h"
#include "audit/audit.h"
#include "channels/after_flush.h"
#include "channels/channel.h"
#include "core/result.h"
#include "events/clock.h"
#include "events/scheduler.h"
#include "host/board_state.h"
#include "host/call_state.h"
#include "host/host_services.h"
#include "host/logon_hours.h"
#include "host/message_files.h"
#include "host/pending_form.h"
#include "host/public_raffle.h"
#include "quendril_api.h"
#include "records/disk_reserve.h"
#include "records/store.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board {

struct LoadedModule {
    std::string name;                  // from the module definition file
    std::filesystem::path definition;  // the .MDF file, if loaded from one
    ModuleRecord* record = nullptr;    // what register_module was given
    int16_t state = 0;                 // the module's state number
    std::size_t area_offset = 0;       // where its channel area starts
    std::size_t area_size = 0;         // its channel area's size
    void* library = nullptr;           // dlopen handle, if loaded from a library
    bool shut_down = false;            // on_shutdown has run
};

struct BoardConfig {
    std::filesystem::path data_dir;     // record files, messages, AUDIT.LOG
    std::filesystem::path install_dir;  // installation files (copied at first start)
    int lines = 32;                     // channels for callers
    int hall = 0;                       // and after them, for connections not logged on yet
    events::Clock* clock = nullptr;     // the board's clock (not owned)
    // Where committed output of a channel goes (the telnet session, or a test).
    std::function<void(int channel, std::string_view bytes)> deliver;
};

using InitRoutine = void (*)();

// How a module is reached: its bind routine and its init routine.
struct ModuleEntry {
    BindRoutine bind = nullptr;
    InitRoutine init = nullptr;
};

class Board final : public HostServices {
  public:
    explicit Board(BoardConfig config);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Opens the database, the audit trail and the user file; the reason when not.
    Status open();
    // Binds a module to the board's table, then calls its init routine as one
    // host call; false when the module is refused or its start fails.
    Status load_module(ModuleEntry entry, const std::string& name);
    // Loads every *.MDF of the data directory from its shared library.
    Status load_modules_from_definitions(const std::filesystem::path& library_dir);
    const std::vector<LoadedModule>& modules() const { return modules_; }
    int module_of_state(int16_t state) const;

    // A new connection takes the line: nothing of the caller before it
    // (held output, module areas, window size) is left for it to see.
    // `line_editing` as for HeldOutput::new_caller.
    void new_caller(int channel, bool line_editing);
    // The line's caller has gone: what is still held for it is dropped.
    void caller_gone(int channel);
    // A connection of the hall takes the free line `to` as its caller logs on:
    // all the board holds for it goes along.
    void seat(int from, int to) {
        channels_.swap(from, to);
        after_flush_.swap(from, to);
    }

    // Caller events. Each module routine runs as its own atomic call.
    Status logon(int channel, const std::string& user_id);
    void logoff(int channel);
    // An input line for the module the caller is in; the module's result.
    int16_t input(int channel, std::string_view line);
    void enter_module(int channel, int module);
    void daily_cleanup();
    // Counts the logons and logoffs: who is on line changed when it moved.
    uint64_t logons_changed() const { return logons_changed_; }
    // Counts the moves into a module and back to the menu (`who`'s where).
    uint64_t places_changed() const { return places_changed_; }
    Status delete_account(const std::string& user_id);
    void shutdown();
    // Runs every timer due on the clock; returns how many ran. None runs
    // while writes are held: they wait for the space.
    int run_due_timers();
    // When the next timer is due (calendar ms): while writes are held, not
    // before the disk is looked at again.
    std::optional<int64_t> timers_due_ms();

    // The free space kept on the data directory's disk (none unless set).
    records::DiskReserve& disk_reserve() { return disk_reserve_; }
    // Below the reserve: no module call that may write is started. A caller
    // is told records::DISK_FULL_TEXT; what only reads, the logoffs and the
    // shutdown go on.
    bool writes_held() { return disk_reserve_.low(clock().now_ms()); }

    // Full-screen forms (board/host/board_forms.cpp). A caller in a form sends
    // raw key bytes here instead of lines.
    bool in_form(int channel) const;
    void form_input(int channel, std::string_view bytes);
    // The caller hung up: the form ends with its status flag zero.
    void form_hangup(int channel);
    void form_resize(int channel, int width, int height);
    // A notice for the caller on the open form's status line.
    void form_notice(int channel, const std::string& text);
    // Lets a form tell a lone ESC from a key sequence after a short wait.
    void form_tick(int channel);

    // The board's parts; the host services reach those they act on through
    // HostServices.
    channels::ChannelTable& channels() override { return channels_; }
    records::Store& store() override { return store_; }
    accounts::AccountStore& accounts() override { return accounts_; }
    audit::Trail& audit() override { return audit_; }
    BoardState& board_state() { return board_state_; }
    events::Scheduler& scheduler() override { return scheduler_; }
    events::Clock& clock() override { return *config_.clock; }
    MessageFiles& message_files() override { return message_files_; }
    // What the modules published for the status page.
    PublicRaffle& public_raffle() override { return public_raffle_; }
    // The logons per hour the status page shows.
    const LogonHours& logon_hours() const { return logon_hours_; }
    const BoardConfig& config() const { return config_; }
    // The caller on line under `user_id` (any letter case), if any.
    channels::Channel* channel_of_user(const char* user_id);

    // The table this board hands to its modules. Tests may replace a slot.
    HostApi& host_api() { return api_; }

    // Runs fn as one host call for `module` on `channel` (-1: none). Inside a
    // call it runs as an inner call: its own host data, the outer call's back
    // afterwards, one transaction for both.
    void call(int channel, int module, const std::function<void()>& fn);
    // The same, naming the routine for the report of a call that fails.
    void call(int channel, int module, const char* routine,
              const std::function<void()>& fn) override;
    // The board's own work in board.db (no module, no line) as one host call:
    // one transaction, or part of the outer call's when inside one.
    void transaction(const std::function<void()>& fn);
    void transaction(const char* routine, const std::function<void()>& fn);
    // Out of any call: runs fn as one host call and, when fn answers false,
    // rolls the call back as if it never ran (the board goes on); whether
    // the call was kept.
    bool call_or_abandon(int channel, int module, const char* routine,
                         const std::function<bool()>& fn);

    // Output a call sends to a line, held until the call is on disk: the
    // line's own when the call is for that line, else from elsewhere.
    void hold_output(int channel, std::string_view text) override;
    // Text of the board's own for a line (prompts, menus, echo, notices, form
    // drawing), kept in order with the output of calls not on disk yet. Out
    // of a call and without group commit it goes out at once.
    void hold_text(int channel, channels::Text kind, std::string_view text) override;
    // A notice of the board's to every caller logged on (a sysop broadcast,
    // the cleanup warning).
    void announce(std::string_view text);
    // With group commit on, the calls of one turn of the event loop share one
    // commit; commit_group() ends the turn. Off, every call commits at once.
    void set_group_commit(bool on) { group_commit_ = on; }
    // Commits the calls, then releases every line's held output (once the
    // WAL's flush covers them, when it is flushed in the background).
    void commit_group();
    // A turn with output for at most this many lines flushes the WAL on the
    // board's thread: for a caller or two the hand-over to the flusher's
    // thread and back costs more than the flush.
    static constexpr std::size_t INLINE_FLUSH_LINES = 2;
    // From now on the WAL is flushed on a thread of its own
    // (records::WalFlusher) and a turn's output waits for its flush;
    // `flushed` runs on that thread after each flush and must have
    // release_flushed() run on the board's thread. Outside a call.
    // A turn with output for at most `inline_lines` lines flushes on the
    // board's thread instead.
    Status flush_in_background(std::function<void()> flushed,
                               std::size_t inline_lines = INLINE_FLUSH_LINES);
    // Waits for the last flush, releases what waited for it, and has every
    // commit flush itself again.
    void flush_at_commit();
    // Releases the output whose flush is done; a failed flush stops the
    // board, as a failed commit does.
    void release_flushed();
    // Whether output for the line is held by the board, for its commit or
    // its flush.
    bool output_pending(int channel) const;

  private:
    // What the board kept of a call's writes goes with them.
    void rolled_back();
    // What only the host services reach, through HostServices.
    const std::filesystem::path& data_dir() const override { return config_.data_dir; }
    CallState& call_state() override { return call_state_; }
    PendingForm& pending_form() override { return pending_form_; }
    int calling_module() const override { return calling_module_; }
    const std::string& module_name(int module) const override;
    AccountRecord* hand_out_account(int channel) override;
    void register_record(ModuleRecord* record, int16_t& state_out) override;
    void declare_area(std::size_t size) override;
    void* allocate(std::size_t size) override;
    std::string& module_title_text() override { return module_title_; }
    char* next_number_text() override;
    uint32_t& random_state() override { return random_state_; }

    Status install_virgin_files();
    // Binds the module to the table; why it cannot be used, or empty.
    std::string binding_problem(ModuleEntry entry);
    class CallScope;
    bool run_call(int channel, int module, const char* routine, const std::function<void()>& fn);
    // Takes a module whose start failed off the board again.
    void drop_failed_module();
    void write_back_accounts();
    [[noreturn]] void fail_stop(const std::string& what, const std::string& why);
    uint8_t* module_area(int channel, int module);
    void deliver(int channel, std::string_view bytes);
    // The form on `channel` has ended (or its caller has gone): one call of
    // the module that began it finishes it (board_forms.cpp).
    void finish_form(int channel, uint8_t status);

    BoardConfig config_;
    channels::ChannelTable channels_;
    uint64_t logons_changed_ = 0;
    uint64_t places_changed_ = 0;
    // The store first: the services that keep statements on its connection
    // are destroyed before it closes.
    records::Store store_;
    accounts::AccountStore accounts_{store_};
    audit::Trail audit_{store_};
    BoardState board_state_{store_};
    PublicRaffle public_raffle_{store_};
    LogonHours logon_hours_;
    records::DiskReserve disk_reserve_;
    events::Scheduler scheduler_;
    std::vector<LoadedModule> modules_;
    std::vector<int> touched_channels_;  // channels whose live account a call may have changed
    int calling_module_ = -1;
    int calling_channel_ = -1;
    bool in_call_ = false;
    AccountRecord nobody_{};  // what account_of_channel gives for a line without a caller
    bool group_commit_ = false;
    channels::AfterFlush after_flush_;  // released output waiting for the WAL's flush
    std::size_t inline_flush_lines_ = INLINE_FLUSH_LINES;
    std::size_t area_total_ = 0;
    CallState call_state_;
    MessageFiles message_files_;
    PendingForm pending_form_;
    HostContext context_{*this};
    HostApi api_;
    std::vector<std::unique_ptr<uint8_t[]>> module_memory_;
    std::string module_title_;
    char number_texts_[2][16] = {};
    int next_number_text_ = 0;
    uint32_t random_state_ = 1;
};

}  // namespace board
