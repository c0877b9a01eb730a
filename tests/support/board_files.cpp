/*
 * Reads a data directory's record files and audit trail through the record store and turns them
 * into values a test can compare. read_board_files opens the database, has read_records fill in
 * credits, entries and settings, then has check_integrity look for damage; both collect store
 * errors in one list of problems instead of throwing. dump_open_files and change_settings let
 * errors reach the caller. Both reading paths share load_files and dump_text, so their dumps have
 * the same form.
 */
#include "board_files.h"

#include "accounts/account_layout.h"
#include "records/store.h"
#include "store/players.h"

#include <cstring>
#include <sqlite3.h>

namespace crash {

namespace records = board::records;

namespace {

struct RecordFileName {
    const char* name;
    int length;
};
constexpr RecordFileName record_files[] = {
    {board::accounts::USER_FILE, static_cast<int>(sizeof(AccountRecord))},
    {PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH},
    {"QUENDDAT.DAT", SETTINGS_RECORD_LENGTH},
    {VIRGIN_PLAYER_FILE_NAME, PLAYER_RECORD_LENGTH},
};

std::string hex(const records::Record& r) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : r) {
        // High half first: 0x3f becomes "3f".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string text_field(const records::Record& r, std::size_t at, std::size_t size) {
    const char* p = reinterpret_cast<const char*>(r.data()) + at;
    // A field filled to its last byte has no NUL, so strnlen stops at size; a shorter text ends at
    // its first NUL.
    return std::string(p, strnlen(p, size));
}

// The audit trail kept in board.db, one line per entry.
std::string audit_rows(records::Store& store) {
    std::string out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(store.connection(),
                           "SELECT time, summary, detail FROM main.audit ORDER BY id", -1, &st,
                           nullptr) != SQLITE_OK)
        return "no audit table\n";
    while (sqlite3_step(st) == SQLITE_ROW) {
        out += std::to_string(sqlite3_column_int64(st, 0)) + " " +
               reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " | " +
               reinterpret_cast<const char*>(sqlite3_column_text(st, 2)) + "\n";
    }
    sqlite3_finalize(st);
    return out;
}

using Files = std::map<std::string, std::vector<records::Record>>;

// Every record file, read as `records dump` reads it.
Files load_files(records::Store& store, std::vector<std::string>& problems) {
    Files files;
    for (const auto& [name, length] : record_files) {
        try {
            // When dump_records throws, no entry is made for that name, since the right side of
            // the assignment is evaluated first; the loop still goes on to the other files.
            files[name] = store.dump_records(name);
        } catch (const records::Error& e) {
            problems.push_back(std::string("dumping ") + name + ": " + e.what());
        }
    }
    return files;
}

std::string dump_text(records::Store& store, const Files& files) {
    std::string out;
    for (const auto& [name, rows] : files) {
        out += name + "\n";
        for (const auto& r : rows)
            out += hex(r) + "\n";
    }
    return out + "audit\n" + audit_rows(store);
}

void read_records(records::Store& store, BoardFiles& f, bool with_dump) {
    Files files = load_files(store, f.problems);
    // The dump comes before the lookups below, because files[...] adds an empty entry for a name
    // that failed to load, and dump_text would list it.
    if (with_dump) f.dump = dump_text(store, files);
    for (const auto& a : files[board::accounts::USER_FILE]) {
        int64_t credits = 0;
        std::memcpy(&credits, a.data() + board::accounts::CREDITS_AT, sizeof credits);
        f.credits[text_field(a, 0, USER_ID_SIZE)] = credits;
    }
    const auto& players = files[PLAYER_FILE_NAME];
    if (players.empty() || text_field(players[0], 0, USER_ID_SIZE) != COUNTER_USER_ID)
        f.problems.push_back("the player file does not begin with the Counter record");
    // Record 0 is the Counter and counts as no entry, so a file of four records gives
    // total_entries 3.
    for (std::size_t i = 1; i < players.size(); ++i) {
        ++f.entries[text_field(players[i], 0, USER_ID_SIZE)];
        ++f.total_entries;
    }
    const auto& settings = files["QUENDDAT.DAT"];
    // f.settings stays zeroed unless there is exactly one record.
    if (settings.size() != 1)
        f.problems.push_back("QUENDDAT.DAT holds " + std::to_string(settings.size()) +
                             " records, not one");
    else
        std::memcpy(&f.settings, settings[0].data(), sizeof f.settings);
    if (!files[VIRGIN_PLAYER_FILE_NAME].empty())
        f.problems.push_back(std::string(VIRGIN_PLAYER_FILE_NAME) + " is not empty");
}

void check_integrity(records::Store& store, BoardFiles& f) {
    // integrity_check covers the attached files: attach them all first.
    std::vector<RecordFile> handles;
    for (const auto& [name, length] : record_files) {
        try {
            handles.push_back(store.open_handle(name, length));
        } catch (const records::Error& e) {
            f.problems.push_back(std::string("opening ") + name + ": " + e.what());
        }
    }
    // Errors are caught here too, so that the handles opened above are closed even when the check
    // fails.
    try {
        for (const auto& problem : store.integrity_check())
            f.problems.push_back(problem);
    } catch (const records::Error& e) {
        f.problems.push_back(std::string("integrity check: ") + e.what());
    }
    for (RecordFile h : handles)
        store.close_handle(h);
}

}  // namespace

std::string dump_open_files(records::Store& store) {
    std::vector<std::string> problems;
    Files files = load_files(store, problems);
    // Throws at the first problem, so a caller does not get a dump that lacks a file.
    for (const auto& p : problems)
        throw records::Error(p);
    return dump_text(store, files);
}

BoardFiles read_board_files(const std::filesystem::path& data, bool with_dump) {
    BoardFiles f;
    records::Store store;
    try {
        store.open_database(data);
    } catch (const records::Error& e) {
        // Counts and settings keep their defaults here, so a caller has to look at problems before
        // it takes a zero as a result.
        f.problems.push_back(std::string("opening the database: ") + e.what());
        return f;
    }
    // This goes first because check_integrity opens handles, and the dump has to be the first
    // access to the record files.
    read_records(store, f, with_dump);
    check_integrity(store, f);
    store.close_database();
    return f;
}

void change_settings(const std::filesystem::path& data,
                     const std::function<void(SettingsRecord&)>& change) {
    records::Store store;
    store.open_database(data);
    auto recs = store.dump_records("QUENDDAT.DAT");
    SettingsRecord s{};
    std::memcpy(&s, recs.at(0).data(), sizeof s);
    change(s);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&s);
    recs[0].assign(p, p + sizeof s);
    // The whole list goes back, so records after the first keep their bytes. change has returned
    // by now; an exception from it leaves the file as it was.
    store.replace_all("QUENDDAT.DAT", SETTINGS_RECORD_LENGTH, recs);
    store.close_database();
}

}  // namespace crash
