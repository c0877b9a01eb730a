// The table a board hands its modules: complete, replaceable slot by slot in
// tests, and refused to libraries that cannot take it.
#include "test_board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>

namespace {

using testing_support::ReplacedSlot;
using testing_support::TestBoard;

TEST(Boundary, EverySlotOfTheTableIsFilled) {
    testing_support::StandaloneHost host;
    const HostApi& api = host.board().host_api();
    EXPECT_EQ(api.size, sizeof(HostApi));
    EXPECT_EQ(api.version, HOST_API_VERSION);
    // Everything after the size and version is a pointer: context, data, routines.
    constexpr std::size_t first = offsetof(HostApi, host);
    static_assert((sizeof(HostApi) - first) % sizeof(void*) == 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&api);
    for (std::size_t at = first; at < sizeof(HostApi); at += sizeof(void*)) {
        void* slot;
        std::memcpy(&slot, bytes + at, sizeof slot);
        EXPECT_NE(slot, nullptr) << "slot at byte " << at;
    }
}

std::vector<std::string> recorded;
void recording_audit(HostContext*, const char* summary, const char*, const HostArg*, std::size_t) {
    recorded.emplace_back(summary);
}

TEST(Boundary, ATestReplacesOneSlotForItsScope) {
    TestBoard t;
    t.start_lumbola();
    recorded.clear();
    HostApi& api = t.board().host_api();
    const auto original = api.audit_args;
    {
        ReplacedSlot<decltype(HostApi::audit_args)> audit(api, &HostApi::audit_args,
                                                          recording_audit);
        t.board().shutdown();  // writes the shutdown's audit entries
    }
    EXPECT_EQ(api.audit_args, original);
    ASSERT_FALSE(recorded.empty());
    for (const auto& summary : t.audit_summaries())
        EXPECT_NE(summary, recorded.front()) << "the board's own audit got the entry";
}

// A module built for table version 3: it knows the table only up to
// count_records and never publishes figures.
const HostApi* v3_table = nullptr;
ModuleRecord v3_record{"Old",   nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr};
uint32_t bind_v3(const HostApi* api) {
    v3_table = api;
    return 3;
}
void init_v3() {
    v3_table->register_module(v3_table->host, &v3_record);
}
constexpr std::size_t V3_TABLE_SIZE = offsetof(HostApi, count_records) + sizeof(void*);
static_assert(offsetof(HostApi, publish_figures) == V3_TABLE_SIZE, "new slots go at the end");

TEST(Boundary, AModuleBuiltForVersion3StillLoadsAndPublishesNothing) {
    TestBoard t;
    ASSERT_TRUE(t.board().load_module({bind_v3, init_v3}, "Old"));
    ASSERT_EQ(t.board().modules().size(), 1u);
    EXPECT_EQ(t.board().modules()[0].name, "Old");
    EXPECT_FALSE(t.board().public_raffle().published().current()->published);
    t.board().daily_cleanup();
    EXPECT_FALSE(t.board().public_raffle().published().current()->published);
    EXPECT_TRUE(t.board().public_raffle().published().current()->draws.empty());
}

TEST(Boundary, LumbolaRefusesATableOlderThanItsOwn) {
    // A board of version 3 hands a table that ends at count_records.
    HostApi old{};
    old.size = V3_TABLE_SIZE;
    old.version = 3;
    EXPECT_EQ(quendril_bind_host(&old), HOST_API_VERSION);
    EXPECT_EQ(quendril_api, nullptr);
}

struct RefusedLibrary {
    const char* name;
    const char* module;
    const char* library;
    const char* init;
    const char* why;
};

class Refused : public ::testing::TestWithParam<RefusedLibrary> {};

TEST_P(Refused, BeforeAnyModuleStarts) {
    TestBoard t;
    const auto mark = t.dir() / "init-ran";
    setenv("QUENDRIL_TEST_MARK", mark.c_str(), 1);
    std::ofstream(t.dir() / "TEST.MDF")
        << "Module: " << GetParam().module << "\nLibrary: " << GetParam().library
        << "\nInit: " << GetParam().init << "\n";
    const board::Status loaded = t.board().load_modules_from_definitions(QUENDRIL_TEST_LIBRARY_DIR);
    ASSERT_FALSE(loaded);
    const std::string& error = loaded.error();
    unsetenv("QUENDRIL_TEST_MARK");
    // One line, naming the definition file and what is wrong.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(error.rfind((t.dir() / "TEST.MDF").string(), 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().why), std::string::npos) << error;
    // No module started, Lumbola (QUENDRIL.MDF) included, and the library's
    // init never ran.
    EXPECT_TRUE(t.board().modules().empty());
    EXPECT_FALSE(std::filesystem::exists(mark));
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, Refused,
    ::testing::Values(
        RefusedLibrary{"BuiltForANewerTable", "Refused", "REFUSED_FUTURE", "_INIT__REFUSED",
                       "was built for host table version 5, this board has version 4"},
        RefusedLibrary{"WithoutABindRoutine", "Refused", "REFUSED_UNBOUND", "_INIT__REFUSED",
                       "has no routine quendril_bind_host"},
        // Any other exported routine (of the C library, here) as the init.
        RefusedLibrary{"AnyRoutineAsInit", "Refused", "BORROWER", "abort",
                       "Init must be the module's init routine, _INIT__REFUSED"},
        RefusedLibrary{"InitOfAnotherModule", "Refused", "REFUSED_FUTURE", "_INIT__THROWER",
                       "Init must be the module's init routine, _INIT__REFUSED"},
        // The init found through the library, but defined by one it depends on.
        RefusedLibrary{"InitOfALibraryItDependsOn", "Thrower", "BORROWER", "_INIT__THROWER",
                       "has no routine _INIT__THROWER of its own"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Loading, AModuleWhoseStartFailsLeavesNoLibraryLoaded) {
    // Lumbola (QUENDRIL.MDF) fails to start on a settings file of another
    // record length; the library queued after it was opened already.
    TestBoard t;
    t.board().store().replace_all("QUENDDAT.DAT", 10, {});
    std::ofstream(t.dir() / "THROWER.MDF") << "Module: Thrower\nLibrary: THROWER\n"
                                              "Init: _INIT__THROWER\n";
    const board::Status loaded = t.board().load_modules_from_definitions(QUENDRIL_TEST_LIBRARY_DIR);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find("QUENDRIL.MDF"), std::string::npos) << loaded.error();
    for (const char* library : {"libquendril.so", "libthrower.so"}) {
        const auto path = std::filesystem::path(QUENDRIL_TEST_LIBRARY_DIR) / library;
        void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << library << " is still loaded";
        if (still != nullptr) dlclose(still);
    }
}

TEST(Boundary, AnInnerCallHasItsOwnHostDataAndGivesTheOuterOneBack) {
    TestBoard t;
    t.start_lumbola();
    t.add_user({"Alice"});
    t.add_user({"Bob"});
    t.logon(0, {"Alice"});
    t.logon(1, {"Bob"});
    std::string inner_user, outer_user_after;
    int inner_channel = -2, outer_channel_after = -2;
    t.board().call(0, 0, [&] {
        t.board().call(1, 0, [&] {
            inner_channel = current_channel;
            inner_user = current_account->user_id;
        });
        outer_channel_after = current_channel;
        outer_user_after = current_account->user_id;
    });
    EXPECT_EQ(inner_channel, 1);
    EXPECT_EQ(inner_user, "Bob");
    EXPECT_EQ(outer_channel_after, 0);
    EXPECT_EQ(outer_user_after, "Alice");
}

}  // namespace
