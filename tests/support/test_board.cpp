/*
 * Sets up boards inside the test process and drives them without a network: input goes in by
 * direct calls, and output comes back through a callback that collects it for each line. The usual
 * order is construct, start_lumbola(), add_user(), logon(), enter(), type(), then take(). Time
 * moves only through advance(). The module's state and its bound host table are shared by the
 * whole process, so just one board or StandaloneHost can be in use at a time. The functions at the
 * end edit and read the settings record in the board's store.
 */
#include "test_board.h"

#include "accounts/account_layout.h"
#include "audit/audit.h"
#include "frame/module.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string TestBoard::installation_messages() {
    std::ifstream in(fs::path(QUENDRIL_SOURCE_DIR) / "install" / "quendril.msg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TestBoard::TestBoard(const TestBoardOptions& setup)
    // Memory-backed by default: the tests commit thousands of durable calls,
    // and a flush to a real disk would only make them slow.
    : dir_("quendril-test", setup.parent.empty() ? TempDir::memory_base() : setup.parent),
      lines_(setup.lines), repeatable_draws_(setup.repeatable_draws) {
    // Each temporary stream closes at the end of its statement, so both files are complete on disk
    // before open_board() runs.
    std::ofstream(dir() / "quendril.msg", std::ios::binary)
        << (setup.message_source.empty() ? installation_messages() : setup.message_source);
    std::ofstream(dir() / "QUENDRIL.MDF") << "Module: Lumbola\nLibrary: QUENDRIL\n"
                                             "Init: _INIT__LUMBOLA\nMessages: quendril\n";
    open_board();
}

// Binds the table by hand, because this board is neither opened nor given a module to load.
StandaloneHost::StandaloneHost() {
    board::BoardConfig config;
    config.lines = 1;
    config.clock = &clock_;
    board_ = std::make_unique<board::Board>(config);
    generator_ = std::make_unique<RepeatableGenerator>(*board_);
    quendril_bind_host(&board_->host_api());
}

StandaloneHost::~StandaloneHost() {
    generator_.reset();
    quendril_bind_host(nullptr);
}

// The explicit order matters: output_ is declared after board_ and would be destroyed before it,
// while the board's deliver callback still points there. Shutting down and releasing the board
// here keeps that target alive to the end. The test on board_ covers a board that was never made.
TestBoard::~TestBoard() {
    if (board_) board_->shutdown();
    generator_.reset();
    board_.reset();
    // The module keeps no table of a board that is gone.
    quendril_bind_host(nullptr);
}

void TestBoard::open_board() {
    board::BoardConfig config;
    config.data_dir = dir();
    config.lines = lines_;
    config.clock = &clock_;
    // Captures this, so the object must stay where it is while the board lives; bytes add up per
    // channel until take() removes them.
    config.deliver = [this](int channel, std::string_view bytes) { output_[channel] += bytes; };
    board_ = std::make_unique<board::Board>(config);
    // Put in place before open(), so that it is there from the board's first work on.
    if (repeatable_draws_) generator_ = std::make_unique<RepeatableGenerator>(*board_);
    if (board::Status opened = board_->open(); !opened) throw std::runtime_error(opened.error());
}

void TestBoard::start_lumbola() {
    // The module's memory is process-wide: each board starts it as if loaded anew.
    quick = QuickDrawState{};
    if (board::Status started =
            board_->load_module({quendril_bind_host, _INIT__LUMBOLA}, "Lumbola");
        !started)
        throw std::runtime_error(started.error());
    // Start-up seeds the generator from the clock; with the repeatable
    // generator tests draw from a fixed seed.
    if (repeatable_draws_) seed_random(20261222);
    // Set only after a successful start, so restart() loads the module again just when it was
    // running before.
    lumbola_ = true;
}

// The data directory, the virtual clock and any output not yet taken carry over; the board and its
// generator are new. The old ones go before open_board(), so two boards never hold the same files
// at once.
void TestBoard::restart() {
    board_->shutdown();
    generator_.reset();
    board_.reset();
    quendril_bind_host(nullptr);
    open_board();
    if (lumbola_) start_lumbola();
}

void TestBoard::add_user(const Caller& c) {
    bool inserted = false;
    board_->transaction([&] {
        auto a = board::accounts::make_account(c.user_id, c.credits, c.days, c.keys, 0);
        inserted = board_->accounts().insert(a);
    });
    // Thrown after the transaction has finished, not from inside its callback, which only notes
    // the result.
    if (!inserted) throw std::runtime_error("duplicate " + c.user_id);
}

void TestBoard::logon(int line, const Caller& caller) {
    if (board::Status on = board_->logon(line, caller.user_id); !on)
        throw std::runtime_error(on.error());
}

void TestBoard::logoff(int line) {
    board_->logoff(line);
}

// Index 0 is the module start_lumbola() loaded, so that must have run first. The empty line then
// gives the module its first input.
void TestBoard::enter(int line) {
    board_->enter_module(line, 0);
    board_->input(line, "");
}

int16_t TestBoard::type(int line, const std::string& text) {
    return board_->input(line, text);
}

std::string TestBoard::take(int line) {
    std::string s;
    // The swap empties the stored text in the same step, so a second take() with no new output
    // returns an empty string.
    s.swap(output_[line]);
    return s;
}

std::string TestBoard::peek(int line) const {
    // Looks the line up with find() because operator[] would add an entry, which a const method
    // cannot do.
    auto it = output_.find(line);
    return it == output_.end() ? std::string() : it->second;
}

void TestBoard::advance(int seconds) {
    // One second at a time, so that timers run in their order of due time.
    for (int i = 0; i < seconds; ++i) {
        // advance(3) makes three steps of 1000 ms and runs the due timers after each, so a timer
        // that sets another one a second later sees that one run within the same call.
        clock_.advance_ms(1000);
        board_->run_due_timers();
    }
}

std::vector<board::audit::Entry> TestBoard::audit_entries() const {
    auto entries = board_->audit().tail(0);
    if (!entries) throw std::runtime_error(entries.error());
    return std::move(entries).value();
}

std::vector<std::string> TestBoard::audit_details() const {
    std::vector<std::string> out;
    for (const auto& e : audit_entries())
        out.push_back(e.detail);
    return out;
}

std::vector<std::string> TestBoard::audit_summaries() const {
    std::vector<std::string> out;
    for (const auto& e : audit_entries())
        out.push_back(e.summary);
    return out;
}

// The record is copied out of the transaction into a local, so the caller holds a snapshot that
// later changes do not touch.
AccountRecord TestBoard::account(const std::string& user_id) {
    std::optional<AccountRecord> out;
    board_->transaction([&] { out = board_->accounts().find(user_id); });
    if (!out) throw std::runtime_error("no account " + user_id);
    return *out;
}

int64_t TestBoard::credits(const std::string& user_id) {
    return board::accounts::credits(account(user_id));
}

}  // namespace testing_support

namespace testing_support {

// Only record 0 is changed; the others are written back as they were read. at(0) throws if the
// file has no records.
void change_settings(TestBoard& t, const std::function<void(SettingsRecord&)>& fn) {
    auto recs = t.board().store().dump_records("QUENDDAT.DAT");
    SettingsRecord r{};
    std::memcpy(&r, recs.at(0).data(), sizeof r);
    fn(r);
    auto p = reinterpret_cast<const uint8_t*>(&r);
    recs[0].assign(p, p + sizeof r);
    t.board().store().replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, recs);
    // Updated last, so an exception from fn or from the store leaves the live settings as they
    // were.
    settings = r;
}

// Reads the store and not the live copy, so a test can tell whether a change was really saved.
SettingsRecord stored_settings(TestBoard& t) {
    SettingsRecord r{};
    std::memcpy(&r, t.board().store().dump_records("QUENDDAT.DAT").at(0).data(), sizeof r);
    return r;
}

}  // namespace testing_support
