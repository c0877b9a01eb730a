/*
 * Carries each audit entry along two paths: a row inserted in the call's transaction, and a copy
 * in memory that waits for the outcome. record() formats its text and passes it to record_text(),
 * which does both; after_commit() then writes the waiting entries to AUDIT.LOG and hands them to
 * their echoes, while after_rollback() discards them. open() must come first, as it sets the log
 * path and the clocks and prepares the two statements that recording and tail() share.
 */
#include "audit/audit.h"

#include "messages/format_text.h"
#include "records/store.h"

#include <cstdio>

namespace board::audit {

namespace {

std::string stamp(std::time_t t) {
    char buf[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

Status Trail::open(const std::filesystem::path& data_dir, std::function<std::time_t()> now_fn,
                   std::function<std::time_t()> board_now) {
    log_path_ = data_dir / "AUDIT.LOG";
    now_ = std::move(now_fn);
    board_now_ = std::move(board_now);
    pending_.clear();
    echo_pending_.clear();
    try {
        sqlite3* db = store_.connection();
        records::detail::exec(db, "CREATE TABLE IF NOT EXISTS main.audit(id INTEGER PRIMARY KEY, "
                                  "time INTEGER NOT NULL, summary TEXT NOT NULL, detail TEXT "
                                  "NOT NULL)");
        // Prepared only after the table exists, since SQLite checks a statement's table names when
        // it compiles it.
        insert_ = records::detail::Statement(
            db, "INSERT INTO main.audit(time, summary, detail) VALUES(?1, ?2, ?3)");
        // The inner query picks the newest rows and the outer one turns them round: of ids 1 to 5
        // with a limit of 2, it picks 5 and 4 and returns 4, 5.
        tail_ = records::detail::Statement(
            db, "SELECT time, summary, detail FROM (SELECT * FROM main.audit ORDER BY id DESC "
                "LIMIT ?1) ORDER BY id");
    } catch (const records::Error& e) {
        close();
        return failure(std::string("audit trail: ") + e.what());
    }
    return {};
}

void Trail::close() {
    // Empty statements replace the prepared ones, which is how record_text() and tail() know not
    // to touch the database afterwards.
    insert_ = records::detail::Statement();
    tail_ = records::detail::Statement();
    pending_.clear();
    echo_pending_.clear();
}

std::time_t Trail::now() const {
    return now_ ? now_() : std::time(nullptr);
}

void Trail::append_line(const std::string& line) const {
    if (log_path_.empty()) return;
    if (FILE* f = std::fopen(log_path_.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

void Trail::record_text(const std::string& summary, const std::string& detail) {
    Entry e{now(), summary, detail};
    // Added before the insert and the queueing, so the row, the log line and the echo all carry
    // the same detail.
    if (board_now_) e.detail += " (board time " + stamp(board_now_()) + ")";
    // Without an open database the row is skipped, yet the entry is still queued for AUDIT.LOG.
    if (insert_ && store_.database_open()) {
        try {
            store_.ensure_transaction();
            records::detail::ResetOnExit done(insert_);
            insert_.bind(1, static_cast<std::int64_t>(e.time));
            insert_.bind_text(2, e.summary);
            insert_.bind_text(3, e.detail);
            insert_.step();
        } catch (const records::Error& error) {
            // Leaves before the queueing below, so an entry that could not be stored reaches
            // neither the log nor an echo.
            throw records::Error(std::string("audit trail: ") + error.what());
        }
    }
    // The echo is copied beside the entry, so changing or stopping it before the commit does not
    // affect entries already recorded. This must precede the move of `e` below.
    if (echo_) echo_pending_.emplace_back(echo_, e);
    pending_.push_back(std::move(e));
}

void Trail::record(const char* summary, const char* detail_format, const HostArg* args,
                   std::size_t count) {
    record_text(summary != nullptr ? summary : "",
                messages::format_text(detail_format != nullptr ? detail_format : "", args, count));
}

void Trail::after_commit() {
    for (const auto& e : pending_)
        append_line(stamp(e.time) + "  " + e.summary + "  " + e.detail);
    pending_.clear();
    for (const auto& [echo, e] : echo_pending_)
        echo(e);
    echo_pending_.clear();
}

void Trail::after_rollback() {
    pending_.clear();
    echo_pending_.clear();
}

void Trail::log_failure(const std::string& why) {
    append_line(stamp(now()) + "  Board stopped  " + why);
}

Result<std::vector<Entry>> Trail::tail(std::size_t count) {
    std::vector<Entry> out;
    if (!tail_ || !store_.database_open()) return out;
    try {
        records::detail::ResetOnExit done(tail_);
        // SQLite takes a negative LIMIT as no limit, so a count of 0 is bound as -1; 0 itself
        // would return no rows.
        tail_.bind(1, count == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(count));
        while (tail_.step())
            out.push_back(
                Entry{static_cast<std::time_t>(tail_.int64(0)), tail_.text(1), tail_.text(2)});
    } catch (const records::Error& e) {
        return failure(std::string("audit trail: ") + e.what());
    }
    return out;
}

}  // namespace board::audit
