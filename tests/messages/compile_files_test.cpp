/*
 * Runs compile() on message sources written to a temporary directory and checks both outcomes: a
 * good source gives a file that load() reads back entry for entry, and a bad one gives an error
 * with path and line while the target keeps its old bytes. The fixture gives each test a directory
 * with a source and a compiled path in it, and the test fills these itself. The faults are
 * table-driven: one loop writes each bad text over the same source and compiles it onto the same
 * good file.
 */
#include <gtest/gtest.h>

#include "messages/compiler.h"
#include "messages/loader.h"
#include "sample_file.h"
#include "temp_dir.h"

using board::Status;
using namespace board::messages;
using testing_support::TempDir;

namespace {

class CompileFiles : public ::testing::Test {
  protected:
    TempDir dir;
    std::filesystem::path source = dir / "quendril.msg";
    std::filesystem::path compiled = dir / "quendril.mcv";
};

TEST_F(CompileFiles, SampleRoundTripsThroughCompileAndLoad) {
    // Both variants are compared with the same entries, so the kind of line break in the source
    // must not show in the stored texts.
    for (const std::string& text : {sample_source(), with_crlf(sample_source())}) {
        TempDir::write(source, text);
        Status status = compile(source, compiled);
        ASSERT_TRUE(status.ok()) << status.error();
        auto loaded = load(compiled);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        EXPECT_EQ(loaded->entries(), sample_entries());
        EXPECT_EQ(loaded->file_name(), "quendril.mcv");
        // The temporary name beside the target must be gone after a success, just as after a
        // failed compilation.
        EXPECT_FALSE(std::filesystem::exists(dir / "quendril.mcv.tmp"));
    }
}

struct BadSource {
    const char* kind;
    const char* text;
    int line;          // where the error must point
    const char* what;  // part of the error text
};

// The values sit at the edges of the rules: 2147483648 is one more than a signed 32-bit number
// holds, and 0 and 1000 lie just outside 1..999.
const BadSource bad_sources[] = {
    {"key too long", "# c\n1 A {x} T\n2 KEY {ABCDEFGHIJKLMNOPQRSTU} K\n", 3, "21 characters"},
    {"key with blank", "3 KEY {SYS OP} K\n", 1, "blank"},
    {"key over lines", "\n\n5 KEY {\nSYS\nOP\n} K\n", 3, "blank"},
    {"key empty", "3 KEY {} K\n", 1, "empty"},
    {"bad yes/no", "1 A {x} T\n\n4 FLAG {MAYBE} B\n", 3, "YES or NO"},
    {"bad number value", "1 COUNT {12x} N\n", 1, "32-bit decimal number"},
    {"number value too big", "1 COUNT {2147483648} N\n", 1, "32-bit decimal number"},
    {"duplicate number", "1 A {x} T\n\n1 B {y} T\n", 3, "used twice (first at line 1)"},
    {"lower-case name", "1 name {x} T\n", 1, "name \"name\""},
    {"name starts with digit", "1 9A {x} T\n", 1, "name \"9A\""},
    {"name missing", "1 {x} T\n", 1, "name is missing"},
    {"unknown type", "1 A {x} T\n2 B {y} X desc\n", 2, "unknown type \"X\""},
    {"lower-case type", "1 A {x} t\n", 1, "unknown type \"t\""},
    {"long type", "1 A {x} TT\n", 1, "unknown type \"TT\""},
    {"type missing", "1 A {x}\n2 B {y} T\n", 1, "type is missing"},
    {"type after line break", "1 A {two\nlines}\nT\n", 2, "type is missing"},
    {"unclosed brace", "1 A {x} T\n2 B {never\nclosed\n\n", 2, "not closed"},
    {"brace inside text", "1 A {x} T\n2 B {one\ntwo { three} T\n", 3, "{ inside the text"},
    {"number zero", "0 A {x} T\n", 1, "outside 1..999"},
    {"number 1000", "\n1000 A {x} T\n", 2, "outside 1..999"},
    {"number far too long", "99999999999999999999 A {x} T\n", 1, "outside 1..999"},
    {"not an entry", "1 A {x} T\nhello\n", 2, "expected a message number"},
    {"brace missing", "1 A x} T\n", 1, "expected {"},
    {"brace on next line", "1 A\n{x} T\n", 1, "expected {"},
    {"no blank after number", "12ABC {x} T\n", 1, "a blank must follow"},
};

TEST_F(CompileFiles, FaultsNameFileAndLineAndKeepTheOldCompiledFile) {
    TempDir::write(source, sample_source());
    ASSERT_TRUE(compile(source, compiled).ok());
    const std::string old_bytes = TempDir::read(compiled);

    for (const BadSource& bad : bad_sources) {
        SCOPED_TRACE(bad.kind);
        TempDir::write(source, bad.text);
        Status status = compile(source, compiled);
        // The comparison starts at the first character, so nothing may stand before the path.
        std::string prefix = source.string() + ":" + std::to_string(bad.line) + ": ";
        EXPECT_EQ(status.error().substr(0, prefix.size()), prefix) << status.error();
        EXPECT_NE(status.error().find(bad.what), std::string::npos) << status.error();
        // The bytes were read before the loop, so one faulty source that touched the file would
        // also fail the rows after it.
        EXPECT_EQ(TempDir::read(compiled), old_bytes);
        EXPECT_FALSE(std::filesystem::exists(dir / "quendril.mcv.tmp"));
    }
}

TEST_F(CompileFiles, UnreadableSourceOrUnwritableTargetIsAnError) {
    // Nothing has written the source yet, so there is no file to read.
    Status missing = compile(source, compiled);
    EXPECT_NE(missing.error().find(source.string()), std::string::npos) << missing.error();

    TempDir::write(source, sample_source());
    // The source is good now and only the target's directory is absent, so the failure can come
    // only from writing.
    Status unwritable = compile(source, dir / "no-such-dir" / "quendril.mcv");
    EXPECT_FALSE(unwritable.ok());
    EXPECT_FALSE(std::filesystem::exists(compiled));
}

}  // namespace
