// `restore SRC` refuses a backup with a damaged file, and any restore while
// a server serves, changing nothing; a sound one keeps what it replaced.
#include "board_server.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

using namespace testing_support;

// The marker lets a missing file be compared like any other: missing before and after is equal,
// while a file that appeared or vanished differs.
std::string read_all(const fs::path& file) {
    return fs::exists(file) ? TempDir::read(file) : std::string("<missing>");
}

// Runs the statement directly on a database file, past the board's own commands. A failed ASSERT
// in here leaves only this function, not the test that called it.
void sql(const fs::path& db, const std::string& statement) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* why = nullptr;
    const int rc = sqlite3_exec(h, statement.c_str(), nullptr, nullptr, &why);
    // The message is copied and the handle closed before the result is asserted, because a failing
    // ASSERT returns and would skip both.
    const std::string text = why != nullptr ? why : "";
    sqlite3_free(why);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Goes by the beginning of the name alone and looks only at the top level of the data directory.
bool any_folder(const fs::path& data, const std::string& prefix) {
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind(prefix, 0) == 0) return true;
    return false;
}

bool any_replaced_folder(const fs::path& data) {
    return any_folder(data, "replaced-");
}

// Alice tells the two states apart: she is gone once the copy has been restored and still there
// when a restore was refused. Each test gets a new board and a new copy.
class RestoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The board to restore over has Alice; the backup, taken before, has Bob only.
        ASSERT_EQ(run_board(data_, {"init"}).status, 0);
        add(data_, "Bob");
        const auto backup = run_board(data_, {"backup", copy_.string()});
        ASSERT_EQ(backup.status, 0) << backup.err;
        add(data_, "Alice");
    }
    static void add(const fs::path& data, const std::string& user) {
        const auto r = run_board(data, {"user", "add", user, "--password-stdin"}, "secret-1\n");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // Goes by the exit status alone, so any failure of the command counts as the user being
    // absent.
    bool has_user(const std::string& user) {
        return run_board(data_, {"user", "show", user}).status == 0;
    }

    // Declared first because the two paths below are built from it.
    TempDir folder_{"quendril-restore"};
    fs::path data_ = folder_ / "data";
    fs::path copy_ = folder_ / "copy";
};

TEST_F(RestoreTest, ASoundBackupReplacesTheFilesAndKeepsTheOldOnes) {
    const auto r = run_board(data_, {"restore", copy_.string(), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has_user("Bob"));
    EXPECT_FALSE(has_user("Alice"));
    const auto at = r.out.find("kept the replaced files in ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // 27 is the length of the phrase sought; the path runs from there to the end of the line. With
    // the phrase at 10 and the newline at 60, it is 60 - 10 - 27 = 23 characters long.
    const std::string kept = r.out.substr(at + 27, r.out.find('\n', at) - at - 27);
    EXPECT_TRUE(fs::exists(fs::path(kept) / "board.db")) << r.out;
    EXPECT_TRUE(fs::exists(fs::path(kept) / "board.toml")) << r.out;
    // The trail is part of what is restored, so the entry must have been written into the new
    // database, behind those already there.
    const auto audit = run_board(data_, {"audit", "--tail", "1"});
    EXPECT_NE(audit.out.find("Restore  restored from " + copy_.string()), std::string::npos)
        << audit.out;
    // The kept board is whole: restoring it brings Alice back.
    const auto back = run_board(data_, {"restore", kept, "--yes"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(has_user("Alice"));
}

// Empty lines are dropped, so a closing newline does not count when two trails are compared by
// size and line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The position in `lines` of the entry beginning with `entry` (summary and
// detail); -1 when absent, -2 when there twice.
int position(const std::vector<std::string>& lines, const std::string& entry) {
    int at = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > 21 && lines[i].compare(21, entry.size(), entry) == 0)
            at = at == -1 ? static_cast<int>(i) : -2;
    return at;
}

TEST_F(RestoreTest, KeepsEveryAuditEntryWrittenSinceTheBackupOnceAndInOrder) {
    // Beside Alice's sign-up since the backup: a server's start, a reload and its stop.
    {
        // The inner block ends the server's life before the restore, which is refused while one
        // serves.
        BoardServer server(data_, any_port);
        std::string error;
        ASSERT_TRUE(server.start(error)) << error;
        ASSERT_EQ(run_board(data_, {"reload"}).status, 0);
        ASSERT_EQ(server.stop(), 0) << server.log();
    }
    // Bob's entry is in both the copy and the board being replaced, the later ones only in the
    // latter. The restore has to join the two trails without doubling what they share.
    const auto before = lines_of(run_board(data_, {"audit"}).out);
    const auto r = run_board(data_, {"restore", copy_.string(), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Shows that a new entry goes behind the ones carried over, not among them.
    add(data_, "Carol");
    const auto audit = run_board(data_, {"audit"});
    const auto after = lines_of(audit.out);
    // What the trail held before the restore, then the restore, then Carol.
    ASSERT_EQ(after.size(), before.size() + 2) << audit.out;
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << audit.out;
    EXPECT_NE(after[before.size()].find("Restore  restored from " + copy_.string()),
              std::string::npos)
        << audit.out;
    EXPECT_NE(after.back().find("Carol"), std::string::npos) << audit.out;
    // At least 0 rules out both an absent entry (-1) and a doubled one (-2).
    for (const char* entry : {"User added  Bob", "User added  Alice", "User added  Carol"})
        EXPECT_GE(position(after, entry), 0) << entry << "\n" << audit.out;
    EXPECT_LT(position(after, "User added  Bob"), position(after, "User added  Alice"));
    // The stamps have a fixed width with the year first, so comparing them as text compares the
    // times. Equal ones are allowed, as several entries can fall within one second.
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_LE(after[i - 1].substr(0, 19), after[i].substr(0, 19)) << audit.out;
    // AUDIT.LOG says the same, line for line.
    EXPECT_EQ(lines_of(TempDir::read(data_ / "AUDIT.LOG")), after);
}

TEST_F(RestoreTest, StagingLeftByAKilledRestoreIsClearedAtTheNextRestoreAndStart) {
    // Makes by hand what a restore killed while copying leaves behind. It is called twice, since
    // the next restore and the next start each have to clear it on their own.
    const auto leave_staging = [&] {
        fs::create_directory(data_ / "restoring-20260101-000000");
        TempDir::write(data_ / "restoring-20260101-000000" / "board.db", "half a copy");
    };
    leave_staging();
    ASSERT_EQ(run_board(data_, {"restore", copy_.string(), "--yes"}).status, 0);
    EXPECT_FALSE(any_folder(data_, "restoring-"));
    leave_staging();
    // No restore runs from here on, so it is the start that must remove the folder and say so in
    // the log.
    BoardServer server(data_, any_port);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    EXPECT_FALSE(any_folder(data_, "restoring-"));
    EXPECT_EQ(server.stop(), 0) << server.log();
    EXPECT_NE(server.log().find("left by a restore that did not finish"), std::string::npos)
        << server.log();
}

// One way of spoiling a backup and the words the refusal must contain. A new case needs no more
// than an entry in the list below.
struct Refusal {
    // Becomes part of the test's name, so it may hold only letters and digits and must be unique
    // in the list.
    const char* name;
    std::function<void(const fs::path& copy)> damage;
    const char* says;
};

// Every case runs the fixture's SetUp anew, so one case's damage does not reach the next.
class RestoreRefusal : public RestoreTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RestoreRefusal, ChangesNothing) {
    // Only the copy is damaged; the readings that follow are of the intact board the restore would
    // replace.
    GetParam().damage(copy_);
    const std::string db_before = read_all(data_ / "board.db");
    const std::string toml_before = read_all(data_ / "board.toml");
    const std::string msg_before = read_all(data_ / "quendril.msg");
    const std::string mdf_before = read_all(data_ / "QUENDRIL.MDF");
    const auto r = run_board(data_, {"restore", copy_.string(), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_EQ(read_all(data_ / "board.db"), db_before);
    EXPECT_EQ(read_all(data_ / "board.toml"), toml_before);
    EXPECT_EQ(read_all(data_ / "quendril.msg"), msg_before);
    EXPECT_EQ(read_all(data_ / "QUENDRIL.MDF"), mdf_before);
    // Neither folder may remain: "replaced-" would mean that the board's files had been moved
    // aside, "restoring-" that the staging was left lying about.
    EXPECT_FALSE(any_replaced_folder(data_));
    EXPECT_FALSE(any_folder(data_, "restoring-"));
    EXPECT_TRUE(has_user("Alice"));
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, RestoreRefusal,
    ::testing::Values(
        Refusal{"DamagedDatabase",
                [](const fs::path& copy) {
                    // Opened for reading too, because opening for writing alone would empty the
                    // file.
                    std::fstream f(copy / "board.db",
                                   std::ios::in | std::ios::out | std::ios::binary);
                    // Overwrites bytes 4096 to 12287 and leaves the beginning with SQLite's
                    // header, so the file still passes for a database and the damage shows only
                    // when its contents are checked.
                    f.seekp(4096);
                    const std::string junk(8192, '\x5a');
                    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
                },
                "board.db"},
        Refusal{"RecordsLongerThanTheirLength",
                [](const fs::path& copy) {
                    // The record keeps its bytes and only the stored length shrinks. To SQLite the
                    // database is sound, so the board has to compare the two itself.
                    sql(copy / "board.db",
                        "UPDATE record_files SET record_length = 8 WHERE name = 'BBSUSR.DAT'");
                },
                "BBSUSR.DAT: 1 records longer than the stored record length of 8"},
        Refusal{"BadBoardToml",
                [](const fs::path& copy) { TempDir::write(copy / "board.toml", "port = 0\n"); },
                "board.toml:1: port"},
        Refusal{"NoDatabase", [](const fs::path& copy) { fs::remove(copy / "board.db"); },
                "no board.db"},
        Refusal{"NoSuchFolder", [](const fs::path& copy) { fs::remove_all(copy); },
                "no such folder"},
        // A start would make the board's tables afresh and serve nobody.
        Refusal{"EmptyDatabase",
                [](const fs::path& copy) { TempDir::write(copy / "board.db", ""); },
                "board.db: not a board's database: no table record_files"},
        Refusal{"Trigger",
                [](const fs::path& copy) {
                    // Valid SQL in an undamaged database, yet it would empty the audit trail at
                    // every new entry.
                    sql(copy / "board.db", "CREATE TRIGGER t AFTER INSERT ON audit BEGIN DELETE "
                                           "FROM audit; END");
                },
                "board.db: a trigger the board does not make: t"},
        Refusal{"View",
                [](const fs::path& copy) {
                    // A view changes no data; it is refused merely for not being one of the
                    // board's own.
                    sql(copy / "board.db", "CREATE VIEW v AS SELECT * FROM audit");
                },
                "board.db: a view the board does not make: v"},
        Refusal{"ChangedTable",
                [](const fs::path& copy) {
                    // A table named audit is there again afterwards, so looking for the name is
                    // not enough: its definition has to be compared.
                    sql(copy / "board.db", "DROP TABLE audit; CREATE TABLE audit(id INTEGER "
                                           "PRIMARY KEY, time, summary, detail)");
                },
                "board.db: table audit differs from the one the board makes"},
        Refusal{"TriggerInTheRaffleTemplate",
                [](const fs::path& copy) {
                    // The trigger does nothing; the case shows that the check covers this second
                    // database of the backup and not board.db alone.
                    sql(copy / "ZORFAPLY.VIR",
                        "CREATE TRIGGER t AFTER DELETE ON rec BEGIN SELECT 1; END");
                },
                "ZORFAPLY.VIR: a trigger the board does not make: t"},
        // A start would bring the installation's texts back.
        Refusal{"NoMessages", [](const fs::path& copy) { fs::remove(copy / "quendril.msg"); },
                "no quendril.msg (named by QUENDRIL.MDF)"},
        Refusal{"MessagesAsALink",
                [](const fs::path& copy) {
                    // The texts stay in the copy under another name and the link leads to them, so
                    // reading the file would succeed. It is refused for being a link, not for
                    // being missing.
                    fs::rename(copy / "quendril.msg", copy / "texts");
                    fs::create_symlink(copy / "texts", copy / "quendril.msg");
                },
                "quendril.msg: a symbolic link"},
        Refusal{"MessagesThatDoNotCompile",
                [](const fs::path& copy) {
                    // Appended, so everything before it still compiles; the brace it opens is not
                    // closed. The temporary stream writes and closes at the end of the statement,
                    // before the restore reads the file.
                    std::ofstream(copy / "quendril.msg", std::ios::app) << "2 PAYKEY {X\n";
                },
                "quendril.msg:"},
        // A start would refuse the library's routine.
        Refusal{"InitNotTheModules",
                [](const fs::path& copy) {
                    // Init stands on the third line, which the expected message names. The C
                    // library has a routine called abort, so finding a routine of that name would
                    // not be proof enough.
                    TempDir::write(copy / "QUENDRIL.MDF", "Module: Lumbola\nLibrary: "
                                                          "QUENDRIL\nInit: abort\nMessages: "
                                                          "quendril\n");
                },
                "QUENDRIL.MDF:3: Init must be the module's init routine, _INIT__LUMBOLA"},
        Refusal{
            "ALibraryWithoutTheRoutine",
            [](const fs::path& copy) {
                // Here Init does match the module's name, so the rule of the case above is met and
                // the refusal has to come from looking into the library.
                TempDir::write(
                    copy / "QUENDRIL.MDF",
                    "Module: Other\nLibrary: QUENDRIL\nInit: _INIT__OTHER\nMessages: quendril\n");
            },
            "has no routine _INIT__OTHER of its own"},
        Refusal{"NoDefinitionFile", [](const fs::path& copy) { fs::remove(copy / "QUENDRIL.MDF"); },
                "no definition file (*.MDF)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RestoreTest, IsRefusedWhileAServerServes) {
    BoardServer server(data_, any_port);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    const auto r = run_board(data_, {"restore", copy_.string(), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("stop it before a restore"), std::string::npos) << r.err;
    EXPECT_FALSE(any_replaced_folder(data_));
    // The refused restore must not have disturbed the server, which still stops with status 0.
    EXPECT_EQ(server.stop(), 0) << server.log();
    EXPECT_TRUE(has_user("Alice"));
}

TEST_F(RestoreTest, NeedsYesWithoutATerminal) {
    // Without a terminal nobody can be asked to confirm, so the command ends with status 2, apart
    // from the 1 of a refused restore, and names the option it needs.
    const auto r = run_board(data_, {"restore", copy_.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    EXPECT_TRUE(has_user("Alice"));
}

TEST_F(RestoreTest, BackupRefusesAFolderThatExists) {
    // SetUp has already made this folder. A backup goes only into a new one, so an earlier copy is
    // not overwritten or mixed with a later one.
    const auto r = run_board(data_, {"backup", copy_.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
}

}  // namespace
