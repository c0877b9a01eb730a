// `backup DEST`: a consistent copy of a board's files into a new folder,
// taken while callers keep calling. board.db is copied through the board's
// own connection with SQLite's online backup, a few pages per piece, so a
// server serves its callers between the pieces and writes they make meanwhile
// reach the copy too. The other databases, board.toml, the definition files
// and the message sources follow.
#pragma once

#include "control/commands.h"

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_backup;

namespace board::control {

class Backup : public PiecedOutput {
  public:
    // Makes DEST (a new folder, mode 700); fails, writing nothing, when it
    // cannot.
    static Result<std::unique_ptr<Backup>> start(Board& board, const std::filesystem::path& dest);
    ~Backup() override;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    // Each piece names the files written so far.
    Result<bool> next(std::string& out) override;

  private:
    Backup(Board& board, std::filesystem::path dest);
    Result<bool> step_database();
    Result<bool> await_flush(std::string& out);
    Status copy_the_rest(std::string& out);
    void let_go();
    // Ends a backup that failed: the partial copy removed, the trail told.
    Failure fail(const std::string& why);

    Board& board_;
    std::filesystem::path source_dir_;
    std::filesystem::path dest_;
    int pages_per_step_;
    sqlite3* copy_ = nullptr;
    sqlite3_backup* backup_ = nullptr;
    std::future<Status> flushed_;  // the copy's flush, once the last step is done
    int pages_ = 0;
    int steps_ = 0;
    int busy_steps_ = 0;
    double longest_step_ms_ = 0;
};

// The whole backup in one go (the daily one): what it wrote, one line each.
Result<std::string> backup_now(Board& board, const std::filesystem::path& dest);

// `backup DEST`, DEST an absolute path.
CommandResult backup_command(Board& board, const std::vector<std::string>& args);

}  // namespace board::control
