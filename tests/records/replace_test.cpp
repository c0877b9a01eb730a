// replace_records and the command line's bulk helpers.
#include "fixture.h"

#include <fstream>
#include <functional>
#include <sqlite3.h>

namespace records_test {
namespace {

using Ids = std::vector<std::string>;

// Another program writes a record file behind the store's back.
void damage(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // EXPECT lets the close below run even when the statement fails. An UPDATE that matches no row
    // also returns SQLITE_OK, so a wrong id would go unnoticed here.
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The order of the ids becomes the physical order, which is why the SQL below can address the
// second record as id 2.
std::vector<Record> players_of(const Ids& ids) {
    std::vector<Record> out;
    for (const auto& id : ids)
        out.push_back(make_record(PLAYER_LENGTH, id));
    return out;
}

TEST_F(RecordsTest, ReplaceRecordsCopiesTheSourceOrEmptiesTheFile) {
    struct Case {
        const char* what;
        const char* source;
        std::function<void(const char*)> make_source;
        int result;
        Ids after;
    };
    // Row 1 stays valid and row 2 outgrows the record length, so the failure comes after a record
    // that could be copied. The expected empty file shows that "a" is not left behind.
    const auto too_long_second = [this](const char* name) {
        store.replace_all(name, PLAYER_LENGTH, players_of({"a", "b"}));
        damage(dir / "board.db",
               "UPDATE \"rec:" + std::string(name) + "\" SET data = zeroblob(3031) WHERE id = 2");
    };
    // A result of 1 means the source was copied, even one with no records. With 0 the target ends
    // up empty and does not keep old1 and old2.
    const Case cases[] = {
        {"a source of the same record length", "SAME.VIR",
         [this](const char* name) {
             store.replace_all(name, PLAYER_LENGTH, players_of({"Counter", "x"}));
         },
         1, Ids{"Counter", "x"}},
        {"an empty source", "EMPTY.VIR",
         [this](const char* name) { store.replace_all(name, PLAYER_LENGTH, {}); }, 1, Ids{}},
        {"no source", "NONE.VIR", [](const char*) {}, 0, Ids{}},
        {"a source of another record length", "OTHER.VIR",
         [this](const char* name) { store.replace_all(name, 100, {make_record(100, "short")}); }, 0,
         Ids{}},
        {"a source whose second record is too long", "LONG.VIR", too_long_second, 0, Ids{}},
        // The raffle template, a file of its own.
        {"a template of the same record length", "ZORFAPLY.VIR",
         [this](const char* name) { store.replace_all(name, PLAYER_LENGTH, players_of({"t"})); }, 1,
         Ids{"t"}},
        {"a template whose second record is too long", "ZORFAPLY.VIR",
         [this](const char* name) {
             // This source is a database of its own at dir / name, with a table called rec, so the
             // damage goes there and not to board.db.
             store.replace_all(name, PLAYER_LENGTH, players_of({"a", "b"}));
             damage(dir / name, "UPDATE rec SET data = zeroblob(3031) WHERE id = 2");
         },
         0, Ids{}},
        {"a template that is no record file", "ZORFAPLY.VIR",
         [this](const char* name) { std::ofstream(dir / name) << std::string(3000, 'x'); }, 0,
         Ids{}},
        {"no template", "ZORFAPLY.VIR", [](const char*) {}, 0, Ids{}},
    };
    for (const Case& c : cases) {
        // The template cases share one name, and the last of them needs the file to be absent, so
        // each pass starts without it.
        std::filesystem::remove(dir / "ZORFAPLY.VIR");
        c.make_source(c.source);
        store.replace_all("QUENDPLY.DAT", PLAYER_LENGTH, players_of({"old1", "old2"}));
        RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
        store.begin_call();
        select_file(f);
        Record buffer(PLAYER_LENGTH);
        step_record(buffer.data(), STEP_FIRST);  // the call has read: no ATTACH now
        testing::internal::CaptureStderr();
        EXPECT_EQ(replace_records(c.source), c.result) << c.what;
        testing::internal::GetCapturedStderr();
        // Looks from inside the call, before the commit; the dump further down expects the same
        // ids once they are committed.
        EXPECT_EQ(walk_ids(PLAYER_LENGTH), c.after) << c.what;
        restore_file();
        // A replacement that returned 0 must still leave a call that commits, since the emptied
        // target is then expected in the store.
        const board::Status committed = store.commit_call();
        ASSERT_TRUE(committed.ok()) << committed.error();
        close_file(f);
        Ids stored;
        for (const Record& r : store.dump_records("QUENDPLY.DAT"))
            stored.push_back(user_id_of(r));
        EXPECT_EQ(stored, c.after) << c.what;
    }
}

TEST_F(RecordsTest, ReplaceRecordsSeesTheCallsOwnWritesToAnOpenSource) {
    RecordFile source = open("ZORFAPLY.VIR", PLAYER_LENGTH);
    RecordFile target = open("QUENDPLY.DAT", PLAYER_LENGTH);
    // Inserted before begin_call, so the rollback at the end brings it back instead of undoing it.
    insert_ids(target, PLAYER_LENGTH, {"old"});
    store.begin_call();
    insert_ids(source, PLAYER_LENGTH, {"new"});  // not committed yet
    select_file(target);
    EXPECT_EQ(replace_records("ZORFAPLY.VIR"), 1);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), Ids{"new"});
    restore_file();
    store.rollback_call();
    select_file(target);
    EXPECT_EQ(walk_ids(PLAYER_LENGTH), Ids{"old"});
    restore_file();
}

TEST_F(RecordsTest, ReplaceAllIsAllOrNothingAndDumpGivesFullRecords) {
    const std::vector<Record> accounts = {make_record(ACCOUNT_LENGTH, "Sysop", "tail"),
                                          make_record(ACCOUNT_LENGTH, "Guest")};
    store.replace_all("BBSUSR.DAT", ACCOUNT_LENGTH, accounts);
    EXPECT_EQ(store.dump_records("BBSUSR.DAT"), accounts);

    // Each list opens with a valid record, so a partial write would show. The first repeats key 0,
    // as new and NEW differ only in case; the second holds a record one byte over the length.
    const std::vector<std::vector<Record>> refused = {
        {make_record(ACCOUNT_LENGTH, "new"), make_record(ACCOUNT_LENGTH, "NEW")},
        {make_record(ACCOUNT_LENGTH, "new"), Record(ACCOUNT_LENGTH + 1, 1)},
    };
    for (const auto& list : refused) {
        EXPECT_THROW(store.replace_all("BBSUSR.DAT", ACCOUNT_LENGTH, list), records::Error);
        EXPECT_EQ(store.dump_records("BBSUSR.DAT"), accounts);
    }
    // A short record is padded to the record length.
    store.replace_all("BBSUSR.DAT", ACCOUNT_LENGTH, {Record{'A', 'b'}});
    EXPECT_EQ(store.dump_records("BBSUSR.DAT"),
              std::vector<Record>{make_record(ACCOUNT_LENGTH, "Ab")});
    EXPECT_THROW(store.dump_records("NOSUCH.DAT"), records::Error);
}

TEST_F(RecordsTest, IntegrityCheckFindsRecordsThatBreakTheFilesRules) {
    store.replace_all("BBSUSR.DAT", ACCOUNT_LENGTH,
                      {make_record(ACCOUNT_LENGTH, "Sysop"), make_record(ACCOUNT_LENGTH, "Guest")});
    RecordFile f = open("BBSUSR.DAT", ACCOUNT_LENGTH);
    EXPECT_EQ(store.integrity_check(), std::vector<std::string>{});
    close_file(f);

    // A wrong and repeated key, and a record that is too long.
    damage(dir / "board.db",
           "UPDATE \"rec:BBSUSR.DAT\" SET k = CAST('GUEST' AS BLOB) WHERE id = 1");
    // The blob is 5 + 395 = 400 bytes and still starts with Guest, so record 2 agrees with its key
    // and only its length is reported. The GUEST key put on record 1 above causes two problems: it
    // is wrong for Sysop and equal to record 2's.
    damage(
        dir / "board.db",
        "UPDATE \"rec:BBSUSR.DAT\" SET data = CAST('Guest' AS BLOB) || zeroblob(395) WHERE id = 2");
    f = open("BBSUSR.DAT", ACCOUNT_LENGTH);
    const auto problems = store.integrity_check();
    const char* expected[] = {"record 1 has a key 0", "record 2 is longer", "unique key"};
    // Fatal, because the loop indexes expected by the position in problems; the order of the
    // messages matters too.
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_NE(problems[i].find("BBSUSR.DAT"), std::string::npos) << problems[i];
        EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
    }
    close_file(f);
}

}  // namespace
}  // namespace records_test
