// Loading modules named by definition files, with dlopen.
#include "frame/module.h"
#include "host/definition_file.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using testing_support::TestBoard;

struct BadDefinition {
    const char* name;
    const char* text;
    const char* error;
};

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
    fs::remove(file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinitionFile,
    ::testing::Values(
        BadDefinition{"NoColon", "Module: Lumbola\nLibrary QUENDRIL\n", ":2: expected"},
        BadDefinition{"PathAsLibrary", "Module: L\nLibrary: ../evil\nInit: x\n", "plain name"},
        BadDefinition{"UnknownKey", "Module: L\nColour: red\n", "unknown key Colour"},
        BadDefinition{"NoInit", "Module: L\nLibrary: QUENDRIL\n", "Init is missing"}),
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
