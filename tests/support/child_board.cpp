/*
 * Lays out a data directory on disk, then runs a board over it inside the calling process.
 * prepare_data writes the files through a store of its own and closes it, after which a ChildBoard
 * can open the same directory. The board hands its output to a callback, which writes it to the
 * file output_to opened last.
 */
#include "child_board.h"

#include "player_entry.h"

#include "accounts/account_layout.h"
#include "accounts/account_store.h"
#include "frame/module.h"
#include "records/store.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

namespace records = board::records;

namespace {

records::Record bytes_of(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    return records::Record(b, b + n);
}

}  // namespace

void prepare_data(const fs::path& dir, const std::function<void(SettingsRecord&)>& change,
                  const std::vector<std::string>& entries) {
    fs::create_directories(dir);
    // copy_file throws when the target exists, so a directory can be prepared only once.
    fs::copy_file(fs::path(QUENDRIL_INSTALL_DIR) / "quendril.msg", dir / "quendril.msg");
    std::ofstream(dir / "QUENDRIL.MDF") << "Module: Lumbola\nLibrary: QUENDRIL\n"
                                           "Init: _INIT__LUMBOLA\nMessages: quendril\n";
    SettingsRecord s = default_settings();
    s.DBMULTI = 1;
    s.DCQC = 0;
    // Runs after the two assignments above, so a test can override them as well.
    change(s);
    std::vector<records::Record> players{player_entry(COUNTER_USER_ID)};
    // An id given twice gets two entries: {"Alice", "Alice"} makes three records with the first
    // one.
    for (const auto& id : entries)
        players.push_back(player_entry(id));
    std::vector<records::Record> users;
    for (const char* id : {"Alice", "Bob"}) {
        const AccountRecord a =
            board::accounts::make_account(id, CHILD_START_CREDITS, 30, "USER", 0);
        users.push_back(bytes_of(&a, sizeof a));
    }
    records::Store store;
    store.open_database(dir);
    store.replace_all(board::accounts::USER_FILE, sizeof(AccountRecord), users);
    store.replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, {bytes_of(&s, sizeof s)});
    store.replace_all(PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH, players);
    store.close_database();
}

ChildBoard::ChildBoard(const fs::path& dir) {
    board::BoardConfig config;
    config.data_dir = dir;
    config.lines = 4;
    config.clock = &clock_;
    // The line number is ignored: all lines share one file, in order of delivery. Until output_to
    // is called the bytes are dropped.
    config.deliver = [this](int, std::string_view bytes) {
        if (output_fd_ >= 0 && write(output_fd_, bytes.data(), bytes.size()) < 0)
            throw std::runtime_error("cannot keep the output");
    };
    board_ = std::make_unique<board::Board>(config);
    // Installed before the board opens, so that a draw made while the module loads is repeatable
    // too.
    generator_ = std::make_unique<RepeatableGenerator>(*board_);
    if (board::Status opened = board_->open(); !opened) throw std::runtime_error(opened.error());
    if (board::Status started =
            board_->load_module({quendril_bind_host, _INIT__LUMBOLA}, "Lumbola");
        !started)
        throw std::runtime_error(started.error());
}

ChildBoard::~ChildBoard() {
    // The generator must go before the board, because its destructor writes the old functions back
    // into the board's host API.
    board_->shutdown();
    generator_.reset();
    board_.reset();
    if (output_fd_ >= 0) close(output_fd_);
}

void ChildBoard::output_to(const fs::path& file) {
    if (output_fd_ >= 0) close(output_fd_);
    output_fd_ = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (output_fd_ < 0) throw std::runtime_error("cannot open " + file.string());
}

void ChildBoard::alice_in_lumbola() {
    if (board::Status on = board_->logon(0, "Alice"); !on) throw std::runtime_error(on.error());
    board_->enter_module(0, 0);
    board_->input(0, "");
}

}  // namespace testing_support
