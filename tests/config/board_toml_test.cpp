// board.toml: every mistake is refused with its line and, for a misspelt
// name, the known name nearest to it; the default file loads as it is.
#include "config/board_config.h"
#include "config/setting_keys.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using board::config::load;
using testing_support::TempDir;

namespace {

// Goes through a real file, so a test covers reading as well as parsing. Some tests call it
// repeatedly with the same `dir` and rely on each text taking the place of the one before.
board::Result<board::config::Settings> load_text(const TempDir& dir, const std::string& text) {
    TempDir::write(dir / "board.toml", text);
    return load(dir.path());
}

// Whether every byte of an error is printable ASCII: nothing of it acts on a terminal.
bool printable(const std::string& text) {
    // Bytes from 0x80 fail whichever way the platform treats char: if signed they are negative and
    // below 0x20, if unsigned they are not below 0x7f. A newline fails too, so an error has to be
    // a single line.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Kept at namespace scope because the table of cases holds only the c_str() pointers of these two
// strings, which must stay valid while the test runs.
const std::string LONG_KEY = std::string(100, 'k') + " = 1\n";
// Of the 100 letters 60 are shown, then the dots inside the closing quote. The newline at the end
// makes the comparison cover the whole message, so a suggested name after the quote would fail it.
const std::string LONG_KEY_ERROR =
    "board.toml:1: unknown key \"" + std::string(60, 'k') + "...\"\n";

TEST(BoardToml, RefusesWhatItDoesNotKnowWithTheLineAndTheNearestName) {
    // `error` is the start of the message expected, not all of it, unless it ends in a newline.
    // Both members are borrowed pointers, so a text built at run time must outlive the table.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"port = 2424\nprot = 2323\n",
         "board.toml:2: unknown key \"prot\" (did you mean \"port\"?)"},
        {"[newuser]\ncredits = 5\n",
         "board.toml:1: unknown section [newuser] (did you mean [new_user]?)"},
        {"\n[new_user]\nkeyz = \"USER\"\n",
         "board.toml:3: unknown key \"keyz\" in [new_user] (did you mean \"keys\"?)"},
        {"colour = \"blue\"\n", "board.toml:1: unknown key \"colour\""},
        {"[new_user]\ndays = 3\n[new_user.extra]\n",
         "board.toml:3: unknown key \"extra\" in [new_user]"},
        {"lines = 4\n[new_user]\nkeys = \"US ER\"\n",
         "board.toml:3: keys holds \"US ER\", not a key name"},
        {"[new_user]\nkeys = \"USER,,PAYING!\"\n", "board.toml:2: keys holds \"PAYING!\""},
        {"[new_user]\nkeys = 7\n", "board.toml:2: keys must be a text in quotes"},
        {"\ncleanup = \"25:00\"\n", "board.toml:2: cleanup must be a time \"HH:MM\""},
        {"cleanup = \"05:60\"\n", "board.toml:1: cleanup must be a time"},
        {"cleanup = \"05:00 \"\n", "board.toml:1: cleanup must be a time"},
        {"cleanup = \"five\"\n", "board.toml:1: cleanup must be a time"},
        {"port = 70000\n", "board.toml:1: port must be a whole number from 1 to 65535"},
        {"\ntaken_user_ids = 0\n",
         "board.toml:2: taken_user_ids must be a whole number from 1 to 100"},
        {"\nlogons_waiting = 4097\n",
         "board.toml:2: logons_waiting must be a whole number from 0 to 4096"},
        {"logons_waiting = -1\n", "board.toml:1: logons_waiting must be a whole number"},
        {"io_threads = 65\n",
         "board.toml:1: io_threads must be \"auto\" or a whole number from 0 to 64"},
        {"io_threads = \"all\"\n", "board.toml:1: io_threads must be \"auto\""},
        {"\naddress = \"board.example\"\n", "board.toml:2: address must be an IPv4 or IPv6"},
        {"address = \"127.0.0.256\"\n", "board.toml:1: address must be an IPv4 or IPv6"},
        {"address = \"::1 \"\n", "board.toml:1: address must be an IPv4 or IPv6"},
        {"address = []\n", "board.toml:1: address must be an IPv4 or IPv6"},
        {"address = [\"127.0.0.1\", \"board.example\"]\n",
         "board.toml:1: address must be an IPv4 or IPv6 address in quotes (\"127.0.0.1\", \"::1\") "
         "or a list of them"},
        {"address = [\"127.0.0.1\", 7]\n", "board.toml:1: address must be an IPv4 or IPv6"},
        {"trusted_proxies = \"127.0.0.1\"\n", "board.toml:1: trusted_proxies must be a list"},
        {"trusted_proxies = [\"proxy.example\"]\n", "board.toml:1: trusted_proxies must be"},
        {"trusted_proxies = [\"10.0.0.0/33\"]\n", "board.toml:1: trusted_proxies must be"},
        {"trusted_proxies = [\"fd00::/129\"]\n", "board.toml:1: trusted_proxies must be"},
        {"trusted_proxies = [\"10.0.0.0/\"]\n", "board.toml:1: trusted_proxies must be"},
        {"trusted_proxies = [\"10.0.0.0/+8\"]\n", "board.toml:1: trusted_proxies must be"},
        {"proxy_protocol = 1\n", "board.toml:1: proxy_protocol must be true or false"},
        {"[ssh]\nproxy_protocol = \"on\"\n", "board.toml:2: proxy_protocol must be true or false"},
        {"port = 2323.0\n", "board.toml:1: port must be a whole number"},
        {"[ssh]\nenabled = \"yes\"\n", "board.toml:2: enabled must be true or false"},
        {"[ssh]\nport = 0\n", "board.toml:2: port must be a whole number from 1 to 65535"},
        {"[ssh]\nhandshake_seconds = 0\n",
         "board.toml:2: handshake_seconds must be a whole number from 1 to 3600"},
        {"[web]\nenabled = 1\n", "board.toml:2: enabled must be true or false"},
        {"[web]\nport = 65536\n", "board.toml:2: port must be a whole number from 1 to 65535"},
        {"[web]\norigins = \"https://a.example\"\n", "board.toml:2: origins must be a list"},
        {"[web]\norigins = [\"a.example\"]\n", "board.toml:2: origins must be a list"},
        {"[web]\norigins = [\"https://a.example/page\"]\n", "board.toml:2: origins must be a list"},
        {"[web]\norigins = [\"https://\"]\n", "board.toml:2: origins must be a list"},
        {"[web]\nhosts = \"bbs.example.org\"\n", "board.toml:2: hosts must be a list of host"},
        {"[web]\nhosts = [\"http://bbs.example.org\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nhosts = [\"bbs.example.org/\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nhosts = [\"bbs.example.org:0\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nhosts = [\"bbs.example.org:\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nhosts = [\"::1\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nhosts = [\"[::g]\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nhosts = [\"\"]\n", "board.toml:2: hosts must be a list"},
        {"[web]\nuser_id = true\n",
         "board.toml:2: unknown key \"user_id\" in [web] (did you mean \"user_ids\"?)"},
        {"[new_user]\nkeys = \"USER,SYSOP\"\n",
         "board.toml:2: keys holds \"SYSOP\", the sysop's key: every caller who signs up would "
         "get the sysop's rights"},
        {"[new_user]\nkeys = \"sysop\"\n", "board.toml:2: keys holds \"SYSOP\""},
        {"[backup]\nfolder = \"/\"\n", "board.toml:2: folder \"/\" is the root folder"},
        {"[backup]\nfolder = \"/../\"\n", "board.toml:2: folder \"/../\" is the root folder"},
        {"[backup]\n\nfolder = \".\"\n", "board.toml:3: folder \".\" is the data directory itself"},
        {"[backup]\nfolder = \"backups/..\"\n", "board.toml:2: folder \"backups/..\" is the data"},
        {"[backup]\nfolder = \"replaced-1\"\n",
         "board.toml:2: folder \"replaced-1\" is inside the data directory; only its backups/ "
         "folder may hold backups"},
        {"[backup]\nfolder = \"backupsx\"\n", "board.toml:2: folder \"backupsx\" is inside"},
        // What the file holds is shown printable, a long text cut.
        {"\"\\u001b[2J\\u009b\" = 1\n", "board.toml:1: unknown key \"\\x1b[2J\\xc2\\x9b\"\n"},
        {"[\"\\u00ff\\u001b\"]\n", "board.toml:1: unknown section [\\xc3\\xbf\\x1b]\n"},
        {"[new_user]\nkeys = \"USER,\\u001b[5m\"\n",
         "board.toml:2: keys holds \"\\x1b[5m\", not a"},
        {"[backup]\nfolder = \"\\u009b/..\"\n",
         "board.toml:2: folder \"\\xc2\\x9b/..\" is the data directory itself"},
        {"port = 1 \xff\n", "board.toml:1: "},
        {LONG_KEY.c_str(), LONG_KEY_ERROR.c_str()},
        // Of several mistakes, the first in the file.
        {"a_typo = 1\nport = 0\n", "board.toml:1: unknown key \"a_typo\""},
        {"port = 0\na_typo = 1\n", "board.toml:1: port must be"},
    };
    for (const Case& c : cases) {
        // Names the failing case by its TOML text, as the checks below are the same for every row.
        SCOPED_TRACE(c.text);
        // A new folder for each case, so no file from the case before can influence the result.
        TempDir dir;
        const auto loaded = load_text(dir, c.text);
        // An ASSERT leaves the whole test, so a text that is wrongly accepted also ends the run of
        // the cases after it. Going on would ask a successful result for its error.
        ASSERT_FALSE(loaded);
        // rfind with position 0 can match only at the very start, so this means "begins with". The
        // added newline marks the end of the message: "port must be" matches however the sentence
        // goes on, while an expected text ending in a newline matches only if nothing follows.
        EXPECT_EQ((loaded.error() + "\n").rfind(c.error, 0), 0u) << loaded.error();
        // Looks at the entire message, including whatever comes after the part compared above.
        EXPECT_TRUE(printable(loaded.error())) << loaded.error();
    }
}

TEST(BoardToml, TakesTheDefaultFileAndWhatTheRulesAllow) {
    // One folder serves the whole test. The first load must find it empty to get the default file;
    // each later load_text puts its own board.toml there.
    TempDir dir;
    const auto defaults = load(dir.path());  // written first, then read
    ASSERT_TRUE(defaults) << defaults.error();
    EXPECT_EQ(defaults->port, 2323);
    EXPECT_EQ(defaults->cleanup_hour, 5);
    EXPECT_TRUE(defaults->ssh_enabled);
    EXPECT_EQ(defaults->ssh_port, 2222);
    EXPECT_TRUE(defaults->web_enabled);
    EXPECT_EQ(defaults->web_port, 8080);
    EXPECT_TRUE(defaults->web_origins.empty());
    EXPECT_TRUE(defaults->web_hosts.empty());  // the listening address, localhost, loopback
    EXPECT_FALSE(defaults->web_user_ids);
    EXPECT_EQ(defaults->addresses, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(defaults->trusted_proxies.empty());
    EXPECT_FALSE(defaults->proxy_protocol);
    EXPECT_FALSE(defaults->ssh_proxy_protocol);
    EXPECT_EQ(defaults->logons_waiting, 256);
    EXPECT_EQ(defaults->io_threads, board::config::IO_THREADS_AUTO);

    // The top-level keys have to come before the first header, since TOML gives every key after a
    // header to that section. This is also what keeps the three `port` values apart: 2424, 2200
    // and 8081. Zero is allowed for logons_waiting, io_threads and credits, though not for a port.
    const auto loaded =
        load_text(dir, "address = \"::1\"\ncleanup = \"7:05\"\nport = 2424\nlogons_waiting = 0\n"
                       "io_threads = 0\n"
                       "[new_user]\n"
                       "keys = \"USER, PAYING\"\ncredits = 0\n"
                       "[ssh]\nenabled = false\nport = 2200\n"
                       "[web]\nenabled = false\nport = 8081\nuser_ids = true\n"
                       "origins = [\"https://bbs.example.org\", \"http://127.0.0.1:9000\"]\n"
                       "hosts = [\"bbs.example.org\", \"bbs.example.org:8443\", \"[::1]:9000\"]\n");
    ASSERT_TRUE(loaded) << loaded.error();
    // One key fills two fields: "7:05" becomes hour 7 and minute 5, and the hour may have a single
    // digit.
    EXPECT_EQ(loaded->cleanup_hour, 7);
    EXPECT_EQ(loaded->cleanup_minute, 5);
    EXPECT_EQ(loaded->port, 2424);
    EXPECT_EQ(loaded->logons_waiting, 0);
    EXPECT_EQ(loaded->io_threads, 0);
    // A single address in quotes gives a list of one, so users of the settings have only the list
    // form to deal with.
    EXPECT_EQ(loaded->addresses, std::vector<std::string>{"::1"});
    EXPECT_EQ(loaded->new_user_credits, 0);
    // The space after the comma is dropped and the names are joined again without it. A space
    // inside a name is another matter: "US ER" is refused in the test above.
    EXPECT_EQ(loaded->new_user_keys, "USER,PAYING");
    EXPECT_FALSE(loaded->ssh_enabled);
    EXPECT_EQ(loaded->ssh_port, 2200);
    EXPECT_FALSE(loaded->web_enabled);
    EXPECT_EQ(loaded->web_port, 8081);
    EXPECT_TRUE(loaded->web_user_ids);
    // The extra parentheses are needed because the preprocessor does not see braces as grouping,
    // and the comma between the two elements would split the macro's argument.
    EXPECT_EQ(loaded->web_origins,
              (std::vector<std::string>{"https://bbs.example.org", "http://127.0.0.1:9000"}));
    EXPECT_EQ(loaded->web_hosts,
              (std::vector<std::string>{"bbs.example.org", "bbs.example.org:8443", "[::1]:9000"}));

    // The two sides of the folder rule: "backups" and what lies below it may be inside the data
    // directory, anything else must lead out of it, by ".." or as an absolute path.
    for (const char* folder : {"backups", "backups/daily/", "../board-backups", "/srv/backups"}) {
        const auto backed = load_text(dir, std::string("[backup]\nfolder = \"") + folder + "\"\n");
        ASSERT_TRUE(backed) << folder << ": " << backed.error();
        // The setting keeps the text as written, with its trailing slash or "..", and not a
        // resolved path.
        EXPECT_EQ(backed->backup_folder, folder);
    }

    // The list form of address, with an IPv6 zone ("%lo") in it. A trusted proxy may be a single
    // address or a range with a prefix length, and proxy_protocol is set once for the top level
    // and once more for [ssh].
    const auto proxied =
        load_text(dir, "address = [\"127.0.0.1\", \"::1\", \"fe80::1%lo\"]\n"
                       "trusted_proxies = [\"127.0.0.1\", \"10.0.0.0/8\", \"fd00::/8\"]\n"
                       "proxy_protocol = true\n[ssh]\nproxy_protocol = true\n");
    ASSERT_TRUE(proxied) << proxied.error();
    EXPECT_EQ(proxied->addresses, (std::vector<std::string>{"127.0.0.1", "::1", "fe80::1%lo"}));
    // A single address stays as it is in the list; no "/32" is added to it.
    EXPECT_EQ(proxied->trusted_proxies,
              (std::vector<std::string>{"127.0.0.1", "10.0.0.0/8", "fd00::/8"}));
    EXPECT_TRUE(proxied->proxy_protocol);
    EXPECT_TRUE(proxied->ssh_proxy_protocol);
}

}  // namespace

// The list of settings is what the default file and the manual page are
// written from: each key says what it does and what it takes, and what the
// default file writes reads back as the defaults.
TEST(SettingsTable, EveryKeyIsDescribedAndTheDefaultFileLoadsToTheDefaults) {
    using board::config::setting_keys, board::config::setting_sections;
    // A Settings made without any file is the measure here: the default file must load to the same
    // values that the struct starts with.
    const board::config::Settings defaults;
    for (const auto& key : setting_keys()) {
        EXPECT_FALSE(key.description.empty()) << key.name;
        EXPECT_FALSE(key.value.accepted.empty()) << key.name;
        // Even an empty list or text must be written as something, such as [] or a pair of quotes,
        // because `key = ` with nothing after it is not valid TOML.
        EXPECT_FALSE(key.value.write(defaults).empty()) << key.name;
        const bool sectioned = std::any_of(setting_sections().begin(), setting_sections().end(),
                                           [&](const auto& s) { return s.name == key.section; });
        EXPECT_TRUE(sectioned) << key.name << " in [" << key.section << "], a section not listed";
        // Walks the description line by line. With "ab\ncd" the first line runs from 0 to 2, the
        // next starts at 3 and ends at 5, the size; `at` is then 6 and the loop stops. A newline
        // at the very end adds no empty line.
        for (std::size_t at = 0; at < key.description.size();) {
            // On the last line find returns npos, the largest size_t, and min turns it into the
            // size of the text.
            const std::size_t end =
                std::min(key.description.find('\n', at), key.description.size());
            // Counts bytes, so a character outside ASCII takes up more than one of the 77.
            EXPECT_LE(end - at, 77u) << key.name << ": a description line too long for a comment";
            at = end + 1;
        }
    }
    TempDir dir;
    auto loaded = load_text(dir, board::config::default_file_text());
    ASSERT_TRUE(loaded) << loaded.error();
    // Compares the settings as a whole, so a default changed in the struct but not in the default
    // file, or the other way round, shows up here.
    EXPECT_TRUE(*loaded == defaults);
}

// What a setting writes reads back as it was, for values unlike the defaults
// too: texts that need escaping, lists of several, "auto" and a number.
TEST(SettingsTable, WhatEachKeyWritesReadsBack) {
    // Begins with the defaults and changes some fields. The new values must keep to the loader's
    // rules, or the load below is refused before anything is compared.
    board::config::Settings odd;
    odd.addresses = {"127.0.0.1", "::1"};
    odd.cleanup_hour = 23;
    // A minute below 10 shows whether the leading zero survives: the time has to come back as
    // 23:07.
    odd.cleanup_minute = 7;
    odd.io_threads = 3;
    // Holds a double quote, a backslash and a tab ("of", tab, "all"). Unescaped, the quote would
    // end a quoted TOML text early and the backslash would start an escape.
    odd.web_name = "The \"Board\" \\ of\tall";
    odd.trusted_proxies = {"10.0.0.0/8", "::1"};
    odd.web_hosts = {"bbs.example.org", "[::1]:8080"};
    odd.new_user_keys = "USER,PAYING";
    odd.proxy_protocol = true;
    odd.backup_folder = "";
    std::string text;
    std::string_view section;
    for (const auto& key : board::config::setting_keys()) {
        // Writes a header only where the section changes. This relies on setting_keys() listing
        // the keys of a section together: a section that came back later would get its header
        // twice, which TOML does not allow.
        if (key.section != section) text += "[" + std::string(key.section) + "]\n";
        section = key.section;
        // write() supplies the value complete with any quotes or brackets, so nothing is put
        // around it here.
        text += std::string(key.name) + " = " + key.value.write(odd) + "\n";
    }
    TempDir dir;
    auto loaded = load_text(dir, text);
    // Prints the generated text as well, since the line number in the error refers to a file that
    // exists only during the test.
    ASSERT_TRUE(loaded) << loaded.error() << "\n" << text;
    EXPECT_TRUE(*loaded == odd) << text;
}
