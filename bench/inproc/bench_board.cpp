/*
 * Runs a board inside the process and drives it by line number. BenchBoard makes a disk folder,
 * copies the message file into it, opens a board there and loads the module; add_user, logon and
 * enter then bring a line into the module, where type feeds it input. Output comes back through
 * the deliver callback into output_, from which take empties one line at a time. The module's
 * settings and quick are globals, so two boards alive at once would share them.
 */
#include "bench_board.h"

#include "accounts/account_store.h"
#include "frame/module.h"

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/vfs.h>

namespace bench {

namespace fs = std::filesystem;

namespace {

constexpr long TMPFS_MAGIC = 0x01021994;
constexpr long RAMFS_MAGIC = 0x858458f6;

fs::path bench_tmp() {
    const char* env = std::getenv("LUMBOLA_BENCH_TMP");
    return env != nullptr && *env != '\0' ? fs::path(env) : fs::path("/tmp");
}

}  // namespace

DiskFolder::DiskFolder(const std::string& prefix) {
    std::string templ = (bench_tmp() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp " + templ + " failed");
    path_ = templ;
    struct statfs st {};
    if (statfs(path_.c_str(), &st) == 0 && (st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC)) {
        // A constructor that throws gets no destructor call, so the new folder is removed by hand.
        // If statfs itself fails, the folder is accepted.
        fs::remove_all(path_);
        throw std::runtime_error(bench_tmp().string() +
                                 " is memory-backed; set LUMBOLA_BENCH_TMP to a disk folder");
    }
}

DiskFolder::~DiskFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

BenchBoard::BenchBoard(int lines) : folder_("lumbola-bench") {
    fs::copy_file(fs::path(QUENDRIL_SOURCE_DIR) / "install" / "quendril.msg",
                  dir() / "quendril.msg");
    board::BoardConfig config;
    config.data_dir = dir();
    config.lines = lines;
    config.clock = &clock_;
    config.deliver = [this](int channel, std::string_view bytes) { output_[channel] += bytes; };
    board_ = std::make_unique<board::Board>(config);
    if (board::Status opened = board_->open(); !opened) throw std::runtime_error(opened.error());
    std::string error;
    // The module's memory is process-wide: each board starts it as if loaded anew.
    quick = QuickDrawState{};
    if (!board_->load_module({quendril_bind_host, _INIT__LUMBOLA}, "Lumbola", error))
        throw std::runtime_error(error);
}

BenchBoard::~BenchBoard() {
    board_->shutdown();
    // output_ is declared after board_ and would be destroyed first. Ending the board here keeps
    // the map alive for as long as deliver can write to it.
    board_.reset();
}

void BenchBoard::add_user(const std::string& user_id, int64_t credits) {
    bool inserted = false;
    // The check below relies on call having run the lambda by the time it returns.
    board_->call(-1, -1, [&] {
        auto a = board::accounts::make_account(user_id, credits, 30, "USER", 0);
        inserted = board_->accounts().insert(a);
    });
    if (!inserted) throw std::runtime_error("cannot add user " + user_id);
}

void BenchBoard::logon(int line, const std::string& user_id) {
    std::string error;
    if (!board_->logon(line, user_id, error)) throw std::runtime_error(error);
}

void BenchBoard::enter(int line) {
    board_->enter_module(line, 0);
    board_->input(line, "");
}

int16_t BenchBoard::type(int line, const std::string& text) {
    return board_->input(line, text);
}

std::string BenchBoard::take(int line) {
    std::string s;
    s.swap(output_[line]);
    return s;
}

void BenchBoard::change_settings(const std::function<void(SettingsRecord&)>& fn) {
    auto recs = board_->store().dump_records("QUENDDAT.DAT");
    SettingsRecord r{};
    // The first record must exist, or at() throws, and it must hold at least sizeof r bytes.
    std::memcpy(&r, recs.at(0).data(), sizeof r);
    fn(r);
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    recs[0].assign(p, p + sizeof r);
    board_->store().replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, recs);
    settings = r;
}

}  // namespace bench
