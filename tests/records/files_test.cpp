// Opening record files: creation, the stored record length, and when a file
// can be attached inside a call.
#include "fixture.h"

#include <fstream>

namespace records_test {
namespace {

// Runs `open` with stderr captured; returns what it printed.
template <class Open> std::string diagnostic_of(Open&& open) {
    testing::internal::CaptureStderr();
    open();
    return testing::internal::GetCapturedStderr();
}

TEST_F(RecordsTest, MissingFilesAreCreatedAndKeepTheirRecordLength) {
    ASSERT_EQ(store.stored_record_length("QUENDPLY.DAT"), std::nullopt);
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    EXPECT_EQ(store.stored_record_length("QUENDPLY.DAT"), PLAYER_LENGTH);
    close_file(f);
    EXPECT_EQ(store.stored_record_length("QUENDPLY.DAT"), PLAYER_LENGTH);  // read unattached
    EXPECT_EQ(store.stored_record_length("NOSUCH.DAT"), std::nullopt);
    // A table of board.db; only the raffle template is a file of its own.
    EXPECT_FALSE(std::filesystem::exists(dir / "QUENDPLY.DAT"));
    close_file(open("ZORFAPLY.VIR", PLAYER_LENGTH));
    EXPECT_TRUE(std::filesystem::exists(dir / "ZORFAPLY.VIR"));
    EXPECT_EQ(store.stored_record_length("ZORFAPLY.VIR"), PLAYER_LENGTH);
}

TEST_F(RecordsTest, AnotherRecordLengthIsRefusedNamingTheFile) {
    RecordFile f = open("QUENDPLY.DAT", PLAYER_LENGTH);
    for (bool attached : {true, false}) {
        if (!attached) close_file(f);
        RecordFile refused = nullptr;
        const std::string diagnostic =
            diagnostic_of([&] { refused = open_file("QUENDPLY.DAT", 100); });
        EXPECT_EQ(refused, nullptr) << attached;
        EXPECT_NE(diagnostic.find("QUENDPLY.DAT"), std::string::npos) << diagnostic;
        EXPECT_NE(diagnostic.find("3030"), std::string::npos) << diagnostic;
        EXPECT_NE(diagnostic.find("100"), std::string::npos) << diagnostic;
        EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
        try {
            store.open_handle("QUENDPLY.DAT", 100);
            ADD_FAILURE() << "opened with another record length";
        } catch (const records::Error& e) {
            EXPECT_NE(std::string(e.what()).find("QUENDPLY.DAT"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(store.stored_record_length("QUENDPLY.DAT"), PLAYER_LENGTH);
}

TEST_F(RecordsTest, WhatIsNoRecordFileIsRefused) {
    std::ofstream(dir / "ZORFAPLY.VIR") << std::string(5000, 'x');
    close_file(open("QUENDPLY.DAT", PLAYER_LENGTH));
    struct Case {
        const char* name;
        int length;
    };
    const Case cases[] = {
        {"ZORFAPLY.VIR", PLAYER_LENGTH},
        {"../OUTSIDE.DAT", 100},
        {"board.db", 100},
        {"board.db-wal", 100},
        {"", 100},
        {"QUENDPLY.DAT-journal", 100},
        {"QUENDPLY.DAT-shm", 100},
        {"ZERO.DAT", 0},
        {"HUGE.DAT", 1 << 20},
        {"quendply.dat", PLAYER_LENGTH},  // SQLite's table names ignore case
    };
    for (const Case& c : cases) {
        RecordFile refused = nullptr;
        const std::string diagnostic =
            diagnostic_of([&] { refused = open_file(c.name, c.length); });
        EXPECT_EQ(refused, nullptr) << c.name;
        EXPECT_NE(diagnostic.find("open_file"), std::string::npos) << diagnostic;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "OUTSIDE.DAT"));
}

TEST_F(RecordsTest, InsideACallNewFilesOpenOnlyBeforeTheFirstRead) {
    RecordFile players = open("QUENDPLY.DAT", PLAYER_LENGTH);
    store.begin_call();
    RecordFile settings = open_file("QUENDDAT.DAT", SETTINGS_LENGTH);  // nothing read yet
    ASSERT_NE(settings, nullptr);
    select_file(players);
    Record buffer(PLAYER_LENGTH);
    EXPECT_EQ(step_record(buffer.data(), STEP_FIRST), 0);
    restore_file();

    RecordFile late = nullptr;
    const std::string diagnostic =
        diagnostic_of([&] { late = open_file("BBSUSR.DAT", ACCOUNT_LENGTH); });
    EXPECT_EQ(late, nullptr);
    EXPECT_NE(diagnostic.find("BBSUSR.DAT"), std::string::npos) << diagnostic;
    // A file already attached opens at any time, even one closed in this call.
    RecordFile again = open("QUENDPLY.DAT", PLAYER_LENGTH);
    close_file(settings);
    settings = open("QUENDDAT.DAT", SETTINGS_LENGTH);
    close_file(settings);
    const board::Status committed = store.commit_call();
    ASSERT_TRUE(committed.ok()) << committed.error();

    // After the commit the unused file is detached: a later call can no longer
    // open it once it has read.
    store.begin_call();
    select_file(again);
    step_record(buffer.data(), STEP_FIRST);
    restore_file();
    diagnostic_of([&] { late = open_file("QUENDDAT.DAT", SETTINGS_LENGTH); });
    EXPECT_EQ(late, nullptr);
    store.rollback_call();
    close_file(again);
    close_file(players);
}

TEST_F(RecordsTest, TwoStoresInOneProcessShareNothing) {
    std::string pattern = (std::filesystem::temp_directory_path() / "records-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path other_dir = pattern;
    {
        records::Store other;
        other.open_database(other_dir);
        RecordFile mine = open("QUENDPLY.DAT", PLAYER_LENGTH);
        insert_ids(mine, PLAYER_LENGTH, {"alice"});
        other.replace_all("QUENDPLY.DAT", PLAYER_LENGTH, {make_record(PLAYER_LENGTH, "bob")});
        // Same file name, each store's own directory and connection.
        ASSERT_EQ(other.dump_records("QUENDPLY.DAT").size(), 1u);
        EXPECT_EQ(user_id_of(other.dump_records("QUENDPLY.DAT")[0]), "bob");
        EXPECT_EQ(user_id_of(store.dump_records("QUENDPLY.DAT")[0]), "alice");
        // A handle, a selection and a call belong to the store that made them.
        Record buffer(PLAYER_LENGTH);
        EXPECT_THROW(other.step_first(mine, buffer.data()), records::Error);
        select_file(mine);
        EXPECT_EQ(other.selected_file(), nullptr);
        EXPECT_TRUE(other.brackets_balanced());
        restore_file();
        store.begin_call();
        EXPECT_FALSE(other.in_call());
        store.rollback_call();
        close_file(mine);
    }
    std::filesystem::remove_all(other_dir);
}

}  // namespace
}  // namespace records_test
