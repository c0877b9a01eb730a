/*
 * Reads a filtered stretch of the audit trail through a private read-only connection. The
 * constructor opens it, begins a transaction and binds the one query; next() then steps that query
 * in batches, so the whole result need not be in memory at once. The transaction stays open until
 * the destructor closes the connection.
 */
#include "audit/listing.h"

#include "records/layout.h"
#include "records/store.h"

#include <sqlite3.h>

#include <cstdint>

namespace board::audit {

Listing::Listing(const std::filesystem::path& data_dir, std::time_t since, const std::string& text,
                 std::size_t count) {
    const std::filesystem::path file = data_dir / records::detail::database_name;
    // Only one thread at a time reads through it: no SQLite mutexes.
    const auto fail = [&](const std::string& why) {
        // A destructor does not run for an object whose constructor throws, so the cleanup is done
        // here. The statement goes before its connection, which SQLite will not close while a
        // statement is left. `why` is already a copy, as SQLite's own message text does not
        // outlive the connection.
        rows_.reset();
        sqlite3_close(db_);
        db_ = nullptr;
        throw records::Error(file.string() + ": " + why);
    };
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        fail(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // The read transaction, and with the first step the snapshot, begins here.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db_));
    needle_ = text;
    // SQLite's built-in lower() folds ASCII letters only, and the needle is folded the same way:
    // "Raffle" is sought as "raffle".
    for (char& c : needle_)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    try {
        // The trail's own query: instr() on lower(), the letter case of ASCII
        // text does not count.
        rows_ = std::make_unique<records::detail::Statement>(
            db_, "SELECT time, summary, detail FROM (SELECT * FROM main.audit WHERE time >= ?2 "
                 "AND (instr(lower(summary), ?3) > 0 OR instr(lower(detail), ?3) > 0) ORDER BY "
                 "id DESC LIMIT ?1) ORDER BY id");
        rows_->bind(1, count == 0 ? std::int64_t{-1} : static_cast<std::int64_t>(count));
        rows_->bind(2, static_cast<std::int64_t>(since));
        rows_->bind_text(3, needle_);
    } catch (const records::Error& e) {
        fail(std::string("audit trail: ") + e.what());
    }
}

Listing::~Listing() {
    rows_.reset();
    sqlite3_close(db_);
}

bool Listing::next(std::size_t count, std::vector<Entry>& out) {
    // With 200 entries and a count of 100, the second call still returns true; the third finds the
    // end, appends nothing and returns false. done_ keeps later calls from stepping a finished
    // query, which could start it over.
    for (std::size_t n = 0; n < count && !done_; ++n) {
        try {
            done_ = !rows_->step();
        } catch (const records::Error& e) {
            done_ = true;
            throw records::Error(std::string("audit trail: ") + e.what());
        }
        if (!done_)
            out.push_back(
                Entry{static_cast<std::time_t>(rows_->int64(0)), rows_->text(1), rows_->text(2)});
    }
    return !done_;
}

}  // namespace board::audit
