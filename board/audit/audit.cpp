#include "audit/audit.h"

#include "messages/format_text.h"
#include "records/store.h"

#include <cstdio>
#include <sqlite3.h>

namespace board::audit {

namespace {
std::filesystem::path log_path;
std::function<std::time_t()> clock_now;
std::vector<Entry> pending;

std::time_t now() {
    return clock_now ? clock_now() : std::time(nullptr);
}

bool ensure_table() {
    sqlite3* db = records::connection();
    if (db == nullptr) return false;
    return sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS main.audit(id INTEGER PRIMARY KEY, "
                        "time INTEGER NOT NULL, summary TEXT NOT NULL, detail TEXT NOT NULL)",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string stamp(std::time_t t) {
    char buf[32];
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

void append_line(const std::string& line) {
    if (log_path.empty()) return;
    if (FILE* f = std::fopen(log_path.c_str(), "a")) {
        std::fputs(line.c_str(), f);
        std::fputc('\n', f);
        std::fclose(f);
    }
}
}  // namespace

void open(const std::filesystem::path& data_dir, std::function<std::time_t()> now_fn) {
    log_path = data_dir / "AUDIT.LOG";
    clock_now = std::move(now_fn);
    pending.clear();
    ensure_table();
}

void record_text(const std::string& summary, const std::string& detail) {
    Entry e{now(), summary, detail};
    sqlite3* db = records::connection();
    if (db != nullptr) {
        records::ensure_transaction();
        sqlite3_stmt* st = nullptr;
        int rc = SQLITE_ERROR;
        if (sqlite3_prepare_v2(db, "INSERT INTO main.audit(time, summary, detail) VALUES(?,?,?)",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, e.time);
            sqlite3_bind_text(st, 2, e.summary.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, e.detail.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        sqlite3_finalize(st);
        // An entry that cannot be stored fails the call: it is rolled back
        // and the board stops, rather than going on with a gap in the trail.
        if (rc != SQLITE_DONE)
            throw records::Error(std::string("audit trail: ") + sqlite3_errmsg(db));
    }
    pending.push_back(std::move(e));
}

void record(const char* summary, const char* detail_format, const HostArg* args,
            std::size_t count) {
    record_text(summary != nullptr ? summary : "",
                messages::format_text(detail_format != nullptr ? detail_format : "", args, count));
}

void after_commit() {
    for (const auto& e : pending)
        append_line(stamp(e.time) + "  " + e.summary + "  " + e.detail);
    pending.clear();
}

void after_rollback() {
    pending.clear();
}

void log_failure(const std::string& why) {
    append_line(stamp(now()) + "  Board stopped  " + why);
}

std::vector<Entry> tail(std::size_t count) {
    std::vector<Entry> out;
    sqlite3* db = records::connection();
    if (db == nullptr) return out;
    sqlite3_stmt* st = nullptr;
    const char* sql =
        "SELECT time, summary, detail FROM (SELECT * FROM main.audit ORDER BY id DESC "
        "LIMIT ?) ORDER BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return out;
    sqlite3_bind_int64(st, 1, count == 0 ? -1 : static_cast<sqlite3_int64>(count));
    while (sqlite3_step(st) == SQLITE_ROW) {
        out.push_back(Entry{static_cast<std::time_t>(sqlite3_column_int64(st, 0)),
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                            reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace board::audit
