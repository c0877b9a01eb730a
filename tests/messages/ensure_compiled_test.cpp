/*
 * Checks when ensure_compiled() compiles: if the compiled file is missing or older than the
 * source. Its result is true when it compiled and false when the existing file stands. The choice
 * rests on the two modification times, so tests that depend on them set them by hand. Each test
 * then reads entry 1 back from disk to see which source text the compiled file came from.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "messages/compiler.h"
#include "messages/loader.h"
#include "temp_dir.h"

using namespace board::messages;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace {

class EnsureCompiled : public ::testing::Test {
  protected:
    void write_source(std::string_view text, std::filesystem::file_time_type when) {
        TempDir::write(source, text);
        // The time is set after the write, because writing stamps the file with the current time.
        std::filesystem::last_write_time(source, when);
    }
    // A failure is returned as text instead of asserted, so the caller's comparison prints the
    // reason.
    std::string text_of_one() {
        auto loaded = load(compiled);
        if (!loaded.ok()) return "load failed: " + loaded.error();
        return loaded->entry(1) ? loaded->entry(1)->text : "no entry 1";
    }

    TempDir dir;
    std::filesystem::path source = dir / "quendril.msg";
    std::filesystem::path compiled = dir / "quendril.mcv";
    // An hour back, so that base + 10s is still in the past.
    std::filesystem::file_time_type base = std::filesystem::file_time_type::clock::now() - 1h;
};

TEST_F(EnsureCompiled, CompilesWhenTheCompiledFileIsMissing) {
    write_source("1 A {first} T\n", base);
    auto result = ensure_compiled(source, compiled);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_TRUE(*result);
    EXPECT_EQ(text_of_one(), "first");
}

TEST_F(EnsureCompiled, RecompilesOnlyWhenTheSourceIsNewer) {
    write_source("1 A {first} T\n", base);
    ASSERT_TRUE(compile(source, compiled).ok());
    std::filesystem::last_write_time(compiled, base);

    struct Step {
        const char* text;
        // Added to the compiled file's time, so 10s makes the source newer and -10s older.
        std::chrono::seconds source_age;  // relative to the compiled file
        bool compiles;
        const char* expected;
    };
    const Step steps[] = {
        {"1 A {second} T\n", 0s, false, "first"},   // same time: up to date
        {"1 A {third} T\n", -10s, false, "first"},  // older source: up to date
        {"1 A {fourth} T\n", 10s, true, "fourth"},  // newer source: recompiled
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        // Read again in each step, because a compilation changes it.
        auto compiled_time = std::filesystem::last_write_time(compiled);
        write_source(step.text, compiled_time + step.source_age);
        auto result = ensure_compiled(source, compiled);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, step.compiles);
        EXPECT_EQ(text_of_one(), step.expected);
    }
}

TEST_F(EnsureCompiled, NewerBadSourceIsRefusedAndTheOldFileKept) {
    write_source("1 A {good} T\n", base);
    ASSERT_TRUE(compile(source, compiled).ok());
    std::filesystem::last_write_time(compiled, base);
    // The source must be newer here, or no compilation would be tried and the old text would prove
    // nothing.
    write_source("1 A {bad} Q\n", base + 10s);
    auto result = ensure_compiled(source, compiled);
    EXPECT_EQ(result.error(),
              source.string() + ":1: message 1: unknown type \"Q\" (B, K, S, N, T or F)");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(text_of_one(), "good");
}

TEST_F(EnsureCompiled, MissingSourceUsesTheCompiledFileIfThereIsOne) {
    auto neither = ensure_compiled(source, compiled);
    EXPECT_FALSE(neither.ok());

    write_source("1 A {kept} T\n", base);
    ASSERT_TRUE(compile(source, compiled).ok());
    std::filesystem::remove(source);
    auto only_compiled = ensure_compiled(source, compiled);
    ASSERT_TRUE(only_compiled.ok()) << only_compiled.error();
    // False means that the compiled file was used as it stood.
    EXPECT_FALSE(*only_compiled);
    EXPECT_EQ(text_of_one(), "kept");
}

}  // namespace
