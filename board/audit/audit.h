// The audit trail: timestamped entries (summary, detail) kept in the board's
// database inside the call's transaction, and after the commit appended to
// the plain-text AUDIT.LOG that a sysop can tail.
#pragma once

#include "core/result.h"
#include "quendril_api.h"
#include "records/statement.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace board::records {
class Store;
}

namespace board::audit {

struct Entry {
    std::time_t time;
    std::string summary;
    std::string detail;
};

// The trail of one board, kept in its store's board.db.
class Trail {
  public:
    explicit Trail(records::Store& store) : store_(store) {}

    // Where the log lives and which clock stamps the entries (the system's
    // when none); makes the table when missing. The store must be open. With
    // `board_now` (a board whose calendar runs scaled), each entry's detail
    // ends with the board's time beside the stamp.
    Status open(const std::filesystem::path& data_dir, std::function<std::time_t()> now = {},
                std::function<std::time_t()> board_now = {});
    // Lets go of the database; the store closes after this.
    void close();

    // Stores an entry in the call's transaction. Throws records::Error when
    // it cannot be stored: the call fails rather than leave a gap in the trail.
    void record(const char* summary, const char* detail_format, const HostArg* args,
                std::size_t count);
    void record_text(const std::string& summary, const std::string& detail);
    // The call committed: its entries go to AUDIT.LOG. A rolled-back call drops them.
    void after_commit();
    void after_rollback();
    // While one is given, each entry recorded is also handed to `echo` once
    // its call has committed (the log's line for what a module says at the
    // daily cleanup, its draw); an empty one stops it.
    void echo_committed(std::function<void(const Entry&)> echo) { echo_ = std::move(echo); }
    // A commit failed: written straight to AUDIT.LOG (never to the database).
    void log_failure(const std::string& why);
    // The newest `count` entries (all when 0), oldest first.
    Result<std::vector<Entry>> tail(std::size_t count);
    // The sysop's listing (chosen by time and text) reads a snapshot of its
    // own: audit/listing.h.

  private:
    std::time_t now() const;
    void append_line(const std::string& line) const;

    records::Store& store_;
    std::filesystem::path log_path_;
    std::function<std::time_t()> now_;
    std::function<std::time_t()> board_now_;
    std::vector<Entry> pending_;  // entries of the call in progress
    std::function<void(const Entry&)> echo_;
    // Of them, those recorded while an echo was given, each with its echo.
    std::vector<std::pair<std::function<void(const Entry&)>, Entry>> echo_pending_;
    records::detail::Statement insert_;
    records::detail::Statement tail_;
};

}  // namespace board::audit
