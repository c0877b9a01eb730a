// Loading modules named by definition files, with dlopen.
#include "frame/module.h"
#include "host/definition_file.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using testing_support::TestBoard;

struct BadDefinition {
    const char* name;
    const char* text;
    const char* error;
};

const std::string LONG_KEY = "Module: L\n" + std::string(100, 'K') + ": red\n";
const std::string LONG_KEY_ERROR = ":2: unknown key " + std::string(60, 'K') + "...";

class DefinitionFile : public ::testing::TestWithParam<BadDefinition> {};

TEST_P(DefinitionFile, IsRefusedNamingTheFileAndLine) {
    // One file per case: ctest runs the cases side by side.
    const fs::path file =
        fs::temp_directory_path() / (std::string("QUENDRIL-") + GetParam().name + ".MDF");
    std::ofstream(file) << GetParam().text;
    const auto read = board::read_definition_file(file);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(file.string()), std::string::npos) << read.error();
    EXPECT_NE(read.error().find(GetParam().error), std::string::npos) << read.error();
    // Nothing of the file reaches the terminal raw.
    EXPECT_TRUE(std::all_of(read.error().begin(), read.error().end(), [](char c) {
        return c >= 0x20 && c < 0x7f;
    })) << read.error();
    fs::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionFile,
    ::testing::Values(
        BadDefinition{"NoColon", "Module: Lumbola\nLibrary QUENDRIL\n", ":2: expected"},
        BadDefinition{"PathAsLibrary", "Module: L\nLibrary: ../evil\nInit: x\n", "plain name"},
        BadDefinition{"UnknownKey", "Module: L\nColour: red\n", "unknown key Colour"},
        BadDefinition{"NoInit", "Module: L\nLibrary: QUENDRIL\n", "Init is missing"},
        BadDefinition{"InitNotOfTheModule", "Module: Lumbola\nLibrary: QUENDRIL\nInit: abort\n",
                      ":3: Init must be the module's init routine, _INIT__LUMBOLA"},
        // What the file holds is shown printable, a long text cut.
        BadDefinition{"RawBytesInTheModule", "Module: \x1b[2J\xff\xfex\nLibrary: Q\nInit: x\n",
                      ":3: Init must be the module's init routine, _INIT__\\x1b[2J\\xff\\xfeX"},
        BadDefinition{"RawBytesInAKey",
                      "Module: L\n\x9b"
                      "2J\x07: red\n",
                      ":2: unknown key \\x9b"
                      "2J\\x07"},
        BadDefinition{"LongKey", LONG_KEY.c_str(), LONG_KEY_ERROR.c_str()}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Loading, TheModuleLibraryLoadsThroughItsDefinitionFile) {
    // The same module code, this time from libquendril.so with dlopen; it
    // reaches the board through the table handed to its bind routine.
    TestBoard t;
    const board::Status loaded = t.board().load_modules_from_definitions(QUENDRIL_LIBRARY_DIR);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_EQ(t.board().modules().size(), 1u);
    EXPECT_EQ(t.board().modules()[0].name, "Lumbola");
    EXPECT_EQ(t.board().store().dump_records("QUENDPLY.DAT").size(), 1u);  // its Counter record
    t.board().shutdown();
}

TEST(Loading, AMissingLibraryStopsTheStartNamingTheFile) {
    TestBoard t;
    std::ofstream(t.dir() / "OTHER.MDF") << "Module: Other\nLibrary: NOSUCH\nInit: _INIT__X\n";
    const board::Status loaded = t.board().load_modules_from_definitions(QUENDRIL_LIBRARY_DIR);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("OTHER.MDF"), std::string::npos) << loaded.error();
    // Nothing was started half-way: not even the module whose library exists.
    EXPECT_TRUE(t.board().modules().empty());
}

TEST(Loading, TwoDefinitionFilesOnOneLibraryAreRefusedNamingBoth) {
    TestBoard t;
    std::ofstream(t.dir() / "AGAIN.MDF") << "Module: lumbola\nLibrary: quendril\n"
                                            "Init: _INIT__LUMBOLA\n";
    const board::Status loaded = t.board().load_modules_from_definitions(QUENDRIL_LIBRARY_DIR);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find((t.dir() / "AGAIN.MDF").string() + " and " +
                                  (t.dir() / "QUENDRIL.MDF").string()),
              std::string::npos)
        << loaded.error();
    EXPECT_TRUE(t.board().modules().empty());
}

TEST(Loading, AStartThatFailsAfterWritingKeepsNothingOfIt) {
    // The settings file has another record length; the player file, opened
    // after it, would get its Counter record before the start is refused.
    TestBoard t;
    t.board().store().replace_all("QUENDDAT.DAT", 10, {});
    const board::Status started =
        t.board().load_module({quendril_bind_host, _INIT__LUMBOLA}, "Lumbola");
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find("QUENDDAT.DAT"), std::string::npos) << started.error();
    EXPECT_TRUE(t.board().modules().empty());
    // No Counter record, nor any other, in the player file.
    auto& store = t.board().store();
    EXPECT_TRUE(!store.stored_record_length("QUENDPLY.DAT") ||
                store.dump_records("QUENDPLY.DAT").empty());
    // The board itself goes on: its own calls still commit.
    t.add_user({"Alice"});
    EXPECT_EQ(t.account("Alice").user_id, std::string("Alice"));
}
