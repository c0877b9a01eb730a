// The table a board starts on: compiled, rebuilt when damaged, kept after a
// faulty edit, refused when neither file gives one.
#include <gtest/gtest.h>

#include <chrono>

#include "messages/compiler.h"
#include "messages/loader.h"
#include "temp_dir.h"

using namespace board::messages;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace {

// Enough entries for a compiled file of more than 4,000 bytes.
std::string big_source(const std::string& word) {
    std::string source;
    for (int n = 1; n <= 100; ++n)
        source += std::to_string(n) + " TEXT" + std::to_string(n) + " {" + word + " number " +
                  std::to_string(n) + ", padded to a fair length} T\n";
    return source;
}

// One way to spoil the compiled file. The cut comes first and the inverted byte second, so a row
// that uses both needs flipped below keep.
struct Damage {
    const char* name;
    long keep;     // bytes kept; -1 keeps them all
    long flipped;  // the byte inverted, or -1
};

class OpenCompiled : public ::testing::Test {
  protected:
    // Gives each test a good pair whose compiled file is 10 seconds newer than its source, so the
    // times alone give no reason to compile again.
    void SetUp() override {
        write_source(big_source("good"), base);
        // A fatal failure in SetUp() makes the test body be skipped, so no test runs without a
        // good compiled file.
        ASSERT_TRUE(compile(source, compiled).ok());
        std::filesystem::last_write_time(compiled, base + 10s);
    }
    void write_source(const std::string& text, std::filesystem::file_time_type when) {
        TempDir::write(source, text);
        std::filesystem::last_write_time(source, when);
    }
    // Damages the compiled file and leaves it newer than the source.
    void damage(const Damage& d) {
        std::string bytes = TempDir::read(compiled);
        // A keep beyond the file's size would pad it with zero bytes instead of cutting it, so the
        // file must be longer than the largest keep.
        if (d.keep >= 0) bytes.resize(static_cast<std::size_t>(d.keep));
        if (d.flipped >= 0) bytes[static_cast<std::size_t>(d.flipped)] ^= '\xff';
        TempDir::write(compiled, bytes);
        // The write has stamped the file with the current time. Setting it back to base + 10s
        // keeps it newer than the source, so the damage must be found by reading the file, and
        // keeps the source ages in the tests exact.
        std::filesystem::last_write_time(compiled, base + 10s);
    }

    TempDir dir;
    std::filesystem::path source = dir / "quendril.msg";
    std::filesystem::path compiled = dir / "quendril.mcv";
    // An hour back, so that the offsets of up to 20 seconds used here stay in the past.
    std::filesystem::file_time_type base = std::filesystem::file_time_type::clock::now() - 1h;
};

const Damage damages[] = {
    {"empty", 0, -1},
    {"ten bytes", 10, -1},
    {"4000 bytes", 4000, -1},
    {"a flipped byte in the body", -1, 3000},
    {"a flipped byte in the header", -1, 9},
};

TEST_F(OpenCompiled, ADamagedCompiledFileIsRebuiltFromTheSource) {
    // The rows that keep 4000 bytes and invert byte 3000 rely on this size.
    ASSERT_GT(std::filesystem::file_size(compiled), 4000u);
    // Taken while the file is still whole, as the measure for each rebuilt table.
    const auto expected = load(compiled).value().entries();
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Each pass spoils the file that the pass before rebuilt.
        damage(d);
        // Makes sure that the damage really prevents loading, or the rebuild below would prove
        // nothing.
        ASSERT_FALSE(load(compiled).ok());
        auto opened = open_compiled(source, compiled);
        ASSERT_TRUE(opened.ok()) << opened.error();
        EXPECT_EQ(opened->table.entries(), expected);
        // One notice has to cover both the fault found and the rebuild.
        ASSERT_EQ(opened->notices.size(), 1u);
        EXPECT_EQ(opened->notices[0].rfind("quendril.mcv: ", 0), 0u) << opened->notices[0];
        EXPECT_NE(opened->notices[0].find("; rebuilt from " + source.string()), std::string::npos)
            << opened->notices[0];
        // The file on disk is whole again.
        EXPECT_TRUE(load(compiled).ok());
    }
}

TEST_F(OpenCompiled, NeitherFileUsableIsRefusedNamingBoth) {
    struct Case {
        const char* name;
        const char* source;        // nullptr: no source at all
        std::chrono::seconds age;  // of the source, against the compiled file
        const char* source_fault;
    };
    // The compiled file is at base + 10s, so -5s puts the source at base + 5s and 5s puts it at
    // base + 15s. The older source counts as up to date by time, yet its fault must be reported
    // too, as the unreadable compiled file makes it the only way to a table.
    const Case cases[] = {
        {"faulty source, older", "1 A {x} Q\n", -5s, ":1: message 1: unknown type"},
        {"faulty source, newer", "1 A {x} Q\n", 5s, ":1: message 1: unknown type"},
        {"no source", nullptr, 0s, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        damage({"truncated", 100, -1});  // no-op after the first case: nothing rebuilt it
        // Removed in each pass, so that the case without a source doesn't find the one left by the
        // case before.
        std::filesystem::remove(source);
        if (c.source != nullptr) write_source(c.source, base + 10s + c.age);
        auto opened = open_compiled(source, compiled);
        ASSERT_FALSE(opened.ok());
        // The error begins with the compiled file's fault, and the source's fault follows in the
        // same text.
        EXPECT_EQ(opened.error().rfind("quendril.mcv: truncated", 0), 0u) << opened.error();
        EXPECT_NE(opened.error().find(source.string()), std::string::npos) << opened.error();
        EXPECT_NE(opened.error().find(c.source_fault), std::string::npos) << opened.error();
    }
}

TEST_F(OpenCompiled, AFaultyEditKeepsTheLastGoodCompilationAndSaysSo) {
    // The source is 10 seconds newer than the compiled file, so a compilation is tried, and it
    // fails on the last line, after a hundred good entries. The changed word tells the two
    // versions apart in entry 1.
    write_source(big_source("edited") + "101 BAD {x} Q\n", base + 20s);
    auto opened = open_compiled(source, compiled);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ASSERT_NE(opened->table.entry(1), nullptr);
    EXPECT_EQ(opened->table.entry(1)->text, "good number 1, padded to a fair length");
    // The notice is the compile error with the fallback added, and it must be the only one.
    EXPECT_EQ(opened->notices,
              std::vector<std::string>{
                  source.string() + ":101: message 101: unknown type \"Q\" (B, K, S, N, T or "
                                    "F); the last good compilation, quendril.mcv, stays in use"});
}

TEST_F(OpenCompiled, AnUpToDateFileOpensWithoutANotice) {
    // The pair from SetUp() is used unchanged: the compiled file is whole and newer, so there is
    // nothing to report.
    auto opened = open_compiled(source, compiled);
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_TRUE(opened->notices.empty());
    EXPECT_EQ(opened->table.entries().size(), 100u);
}

}  // namespace
