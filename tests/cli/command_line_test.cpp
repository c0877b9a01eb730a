// The command line from outside: the real program on a real board. What it
// refuses, it refuses with one line and status 2 (1 for a board that is not
// there) and leaves the board's records as they were.
#include "board_server.h"
#include "lumbola_version.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace testing_support;

// Piped to init followed by a newline. It has to meet the rule of 4 to 128 characters that the
// refusals below test, or SetUp stops and no test body of this fixture runs.
constexpr const char* SYSOP_PASSWORD = "gong-5150";

// A board made by `init --sysop Sysop`, with Alice beside the sysop.
class CommandLine : public ::testing::Test {
  protected:
    // The order matters: init makes the data directory, user add needs a board to be there, and
    // cleanup needs one too. A failed ASSERT here makes GoogleTest skip the test body. Afterwards
    // BBSUSR.DAT dumps as two lines, Sysop first and Alice second, and several tests count on
    // that.
    void SetUp() override {
        const auto made = run_board(data_, {"init", "--sysop", "Sysop", "--password-stdin"},
                                    std::string(SYSOP_PASSWORD) + "\n");
        ASSERT_EQ(made.status, 0) << made.err;
        // The 100 credits are what the user list test looks for, and Alice is the target of the
        // delete and set commands in the refusals.
        const auto added = run_board(
            data_, {"user", "add", "Alice", "--password-stdin", "--credits", "100"}, "secret\n");
        ASSERT_EQ(added.status, 0) << added.err;
        // A first cleanup writes the raffle's settings record.
        const auto cleaned = run_board(data_, {"cleanup", "--yes"});
        ASSERT_EQ(cleaned.status, 0) << cleaned.err;
    }

    // Runs one command against the fixture's board. The runs share nothing but the data directory,
    // so what one command changed is seen by asking with another.
    CommandResult board(const std::vector<std::string>& args, const std::string& input = "") {
        return run_board(data_, args, input);
    }
    // Returns the file as hex text, two digits a byte and one line a record. It uses EXPECT
    // because an ASSERT can't be used in a function that returns a value, so after a failed dump
    // the test goes on with whatever was printed.
    std::string dump(const std::string& file) {
        const auto r = board({"records", "dump", file});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
    // The records a refused command must leave alone.
    std::string records() { return dump("BBSUSR.DAT") + dump("QUENDDAT.DAT"); }
    // The settings record with the raffle's day counter (byte 10) set.
    void set_days_left(int days) {
        // Two hex digits a byte put byte 10 at characters 20 and 21, so 5 days writes "05" there.
        // The buffer holds two digits and the terminator, which limits days to 0 to 255. The
        // record must exist already, as replace throws when the dump is shorter than 20
        // characters. The ASSERT below returns from this helper alone, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        std::string hex = dump("QUENDDAT.DAT");
        char two[3];
        std::snprintf(two, sizeof two, "%02x", days);
        hex.replace(20, 2, two);
        const auto r = board({"records", "load", "QUENDDAT.DAT", "--yes"}, hex);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // Must stay declared before data_, which is built from it: members are initialised in the
    // order of declaration. The var directory itself isn't made here, init creates it.
    TempDir dir_{"quendril-cli"};
    fs::path data_ = dir_ / "var";
};

// One command line that must be refused, with what to feed it and what to expect. The name becomes
// part of the test's name, so it has to be unique and made of letters, digits or underscores.
struct Refused {
    const char* name;
    std::vector<std::string> args;
    const char* input;  // "@users": a dump of BBSUSR.DAT; "@zero": one all-zero user
                        // record; "@users+zero": the dump with one after it
    int status;
    // Matched anywhere in the text. Where a row ends it with a newline, it also pins the end of
    // the message: UnknownOption shows in this way that no suggestion follows the option's name.
    const char* says;      // on standard error
    // Null when there is nothing to rule out. The serve rows use "serving" to show that the server
    // never got as far as announcing itself.
    const char* not_said;  // nowhere in standard error
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refused.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Refused& r, std::ostream* os) {
    *os << r.name;
}

// Status 2 goes with a command line that is wrong as written: a bad value, an unknown word, a
// missing --yes. Status 1 goes with what the command then finds, such as bad input, no server or a
// board already there. SshKeyFileMissing also names a user the board lacks, so it shows that the
// unreadable key file is what gets reported. The "0000" of ZeroRecordAmongTheUsers checks that the
// record's contents aren't echoed.
const Refused refusals[] = {
    {"EmptyDumpIntoTheOthers",
     {"records", "load", "QUENDPLY.DAT"},
     "",
     2,
     "--allow-empty",
     nullptr},
    {"EmptyDumpIntoTheUsers",
     {"records", "load", "BBSUSR.DAT", "--allow-empty", "--yes"},
     "",
     1,
     "standard input holds no valid account",
     nullptr},
    {"ZeroRecordIntoTheUsers",
     {"records", "load", "BBSUSR.DAT", "--yes"},
     "@zero",
     1,
     "standard input:1: a record with an empty key",
     nullptr},
    {"ZeroRecordAmongTheUsers",
     {"records", "load", "BBSUSR.DAT", "--yes"},
     "@users+zero",
     1,
     "standard input:3: a record with an empty key",
     "0000"},
    {"LoadIntoTheCatalog",
     {"records", "load", "sqlite_master", "--yes"},
     "@users",
     2,
     "sqlite_master is none of the board's record files: BBSUSR.DAT, QUENDDAT.DAT, QUENDPLY.DAT, "
     "ZORFAPLY.VIR",
     nullptr},
    {"LoadIntoANewFile",
     {"records", "load", "NEWFILE.DAT", "--allow-empty", "--yes"},
     "",
     2,
     "NEWFILE.DAT is none of the board's record files",
     nullptr},
    {"LoadOverUsersUnasked", {"records", "load", "BBSUSR.DAT"}, "@users", 2, "--yes", nullptr},
    {"DeleteUnasked", {"user", "delete", "Alice"}, "", 2, "--yes", nullptr},
    {"CleanupUnasked", {"cleanup"}, "", 2, "--yes", nullptr},
    {"CleanupNow", {"cleanup", "now"}, "", 2, "cleanup: unexpected argument now", nullptr},
    {"ReloadWithNoServer", {"reload"}, "", 1, "no server is running: nothing to reload", nullptr},
    {"BroadcastWithNoServer",
     {"broadcast", "hello"},
     "",
     1,
     "no server is running: nobody to tell",
     nullptr},
    {"StrayArgument", {"user", "show", "Alice", "Bob"}, "", 2, "unexpected argument Bob", nullptr},
    {"UnknownOption",
     {"user", "show", "Alice", "--bogus"},
     "",
     2,
     "quendril-board: user show: unknown option --bogus\n",
     "did you mean"},
    {"ServeUnknownOption",
     {"serve", "--bogus"},
     "",
     2,
     "serve: unknown option --bogus",
     "needs a value"},
    {"PortOutOfRange",
     {"serve", "--port", "70000"},
     "",
     2,
     "--port: a whole number from 1 to 65535",
     "serving"},
    {"SshPortOutOfRange",
     {"serve", "--ssh-port", "0"},
     "",
     2,
     "--ssh-port: a whole number from 1 to 65535",
     "serving"},
    {"WebPortOutOfRange",
     {"serve", "--web-port", "70000"},
     "",
     2,
     "--web-port: a whole number from 1 to 65535",
     "serving"},
    {"SshKeyFileMissing",
     {"user", "set", "Nobody", "--ssh-key-file", "/nonexistent/keys"},
     "",
     1,
     "/nonexistent/keys: cannot be read",
     nullptr},
    {"LinesOutOfRange",
     {"serve", "--lines", "5000"},
     "",
     2,
     "--lines: a whole number from 1 to 1024",
     "serving"},
    {"BadHost", {"serve", "--host", "nowhere"}, "", 2, "--host: not an IP address", "board.toml"},
    {"MissingValue",
     {"user", "set", "Alice", "--credits"},
     "",
     2,
     "--credits needs a value",
     nullptr},
    {"NegativeCredits",
     {"user", "set", "Alice", "--credits", "-5"},
     "",
     2,
     "--credits: a whole number",
     nullptr},
    {"BadKey", {"user", "set", "Alice", "--keys", "US ER"}, "", 2, "not a key name", nullptr},
    {"MissingUserId", {"user", "delete", "--yes"}, "", 2, "user delete: missing USERID", nullptr},
    {"UnknownCommand",
     {"frobnicate"},
     "",
     2,
     "unknown command frobnicate (quendril-board --help lists them)",
     "did you mean"},
    {"UnknownUserCommand", {"user", "frob", "Alice"}, "", 2, "user: unknown command frob", nullptr},
    // A slip of a letter or two names what was meant.
    {"MistypedCommand",
     {"serv"},
     "",
     2,
     "quendril-board: unknown command serv: did you mean serve?\n",
     "--help lists"},
    {"MistypedHelp", {"hlep"}, "", 2, "unknown command hlep: did you mean help?", nullptr},
    {"MistypedUserCommand",
     {"user", "ad", "Bob"},
     "",
     2,
     "quendril-board: user: unknown command ad: did you mean add?\n",
     "--help lists"},
    {"MistypedOption",
     {"serve", "--prot", "2424"},
     "",
     2,
     "quendril-board: serve: unknown option --prot: did you mean --port?\n",
     "serving"},
    {"MistypedDataOption",
     {"user", "list", "--dta", "/tmp"},
     "",
     2,
     "user list: unknown option --dta: did you mean --data?\n",
     nullptr},
    {"MistypedYes",
     {"user", "delete", "Alice", "--yse"},
     "",
     2,
     "user delete: unknown option --yse: did you mean --yes?\n",
     nullptr},
    {"ShortPassword",
     {"user", "add", "Bob", "--password-stdin"},
     "ab\n",
     1,
     "a password has 4 to 128 characters",
     nullptr},
    {"NoRecordFile",
     {"records", "dump", "board.toml"},
     "",
     1,
     "board.toml: no such record file",
     "SQL"},
    {"InitOverABoard", {"init"}, "", 1, "holds a board already", nullptr},
    {"VersionWithArgument", {"--version", "now"}, "", 2, "unexpected argument now", nullptr},
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one of CommandLine. Each row thus gets a fresh board from SetUp.
class Refusal : public CommandLine, public ::testing::WithParamInterface<Refused> {};

TEST_P(Refusal, SaysWhyInOneLineAndChangesNothing) {
    const Refused& c = GetParam();
    // The snapshots of the records and of board.toml have to be taken before the command under
    // test runs, as the comparisons at the end rest on them.
    const std::string before = records();
    const std::string toml = TempDir::read(data_ / "board.toml");
    const std::string users = dump("BBSUSR.DAT");
    // Takes the record's length from the dump itself: if the first line had 8 digits, this would
    // be 8 zeros and a newline. The load therefore gets a record of the right size, and its empty
    // key is what it has to object to.
    const std::string zero = std::string(users.find('\n'), '0') + "\n";
    const std::string marker = c.input;
    const std::string input = marker == "@users"        ? users
                              : marker == "@zero"       ? zero
                              : marker == "@users+zero" ? users + zero
                                                        : marker;
    const auto r = board(c.args, input);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Exactly one newline means one finished line: a message without its line end fails as well as
    // one that runs on or is followed by a usage text.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The guard is needed because find must not be given a null pointer.
    if (c.not_said != nullptr) {
        EXPECT_EQ(r.err.find(c.not_said), std::string::npos) << r.err;
    }
    EXPECT_EQ(records(), before);
    EXPECT_EQ(TempDir::read(data_ / "board.toml"), toml);
    // SetUp loads no records, so there is no backups directory yet. If one appears, the command
    // got as far as saving the old records before it refused, which the unchanged records alone
    // would not show.
    EXPECT_FALSE(fs::exists(data_ / "backups")) << "a refused command kept a backup";
}

// The generator puts the row's name at the end of the test's name, as in
// Cli/Refusal.SaysWhyInOneLineAndChangesNothing/BadKey, where GoogleTest would otherwise put an
// index.
INSTANTIATE_TEST_SUITE_P(Cli, Refusal, ::testing::ValuesIn(refusals),
                         [](const auto& test) { return std::string(test.param.name); });

// Every command's help, and the list of them, change nothing and need no board.
TEST(Help, EveryCommandHasItsOwnAndNeedsNoBoard) {
    TempDir dir("quendril-cli-help");
    // A path that doesn't exist. It is given to every run in this test, and the last check shows
    // that none of them created it.
    const fs::path data = dir / "nowhere";
    const auto list = run_board(data, {"--help"});
    EXPECT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> commands = {
        "serve",   "init",  "user add", "user show",    "user set",     "user delete", "user list",
        "cleanup", "audit", "who",      "records dump", "records load", "broadcast"};
    for (const std::string& name : commands) {
        // The two spaces before and the one after make this match a whole entry of the list, not a
        // longer command that starts the same or a mention inside a sentence.
        EXPECT_NE(list.out.find("  " + name + " "), std::string::npos) << name << " not listed";
        std::vector<std::string> args;
        // Splits the name at its spaces. For "user add", from 0 finds the space at 4 and pushes
        // "user", then to moves on to 5; from 5 finds no further space, pushes "add", and the loop
        // ends as from becomes npos.
        for (std::size_t from = 0, to; from != std::string::npos; from = to) {
            to = name.find(' ', from);
            args.push_back(name.substr(from, to == std::string::npos ? to : to - from));
            if (to != std::string::npos) ++to;
        }
        for (const char* help : {"--help", "-h"}) {
            // The option is added for one run and taken off again, so that both spellings are
            // tried on the same command words.
            args.push_back(help);
            const auto r = run_board(data, args);
            args.pop_back();
            EXPECT_EQ(r.status, 0) << name << " " << help << ": " << r.err;
            // rfind with position 0 can match at the very start only, so this tests for a prefix:
            // nothing may be printed before the usage line.
            EXPECT_EQ(r.out.rfind("usage: quendril-board " + name, 0), 0u) << r.out;
            EXPECT_NE(r.out.find("Example: quendril-board"), std::string::npos) << name;
        }
    }
    // Asked for in the middle of a command that would otherwise be refused,
    // and as `help COMMAND`.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"user", "add", "--bogus", "--help"}, {"help", "user", "add"}}) {
        const auto r = run_board(data, args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind("usage: quendril-board user add USERID", 0), 0u) << r.out;
    }
    const auto version = run_board(data, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("quendril-board ") + LUMBOLA_VERSION + "\n");
    // No command at all counts as a mistake: the list of commands comes with status 2 on standard
    // error, whereas --help gives it with status 0 on standard output.
    const auto bare = run_board(data, {});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("Commands:"), std::string::npos) << bare.err;
    EXPECT_FALSE(fs::exists(data));
}

// `serve --help` names every front end with its options, and the ports it
// gives as the defaults are those of the board.toml that init writes.
TEST_F(CommandLine, ServeHelpNamesEachFrontEndAndItsDefaultPort) {
    std::map<std::string, std::string> ports;  // section -> its port
    std::istringstream toml(TempDir::read(data_ / "board.toml"));
    // The telnet port is a key at the top of board.toml, before any section header, so the lines
    // read before the first "[" are filed under this name.
    std::string section = "telnet";
    for (std::string line; std::getline(toml, line);) {
        // For "[ssh]" the bracket is found at 4, so substr(1, 3) gives "ssh".
        if (line.starts_with("[")) section = line.substr(1, line.find(']') - 1);
        // The prefix is 7 characters long, so "port = 2424" yields "2424". The rest of the line is
        // taken whole: anything written after the number would become part of the text searched
        // for below.
        if (line.starts_with("port = ")) ports[section] = line.substr(7);
    }
    // Stops here if a port is missing, because the map's operator[] would answer an absent section
    // with an empty string and the searches below would look for the wrong text.
    ASSERT_EQ(ports.size(), 3u) << "telnet, ssh and web ports in board.toml";
    const auto r = board({"serve", "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* said :
         {"telnet on port ", "SSH on ", "the web on ", "http://127.0.0.1:", "/status"})
        EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
    // The comma after the number, like the space or slash in the next three, makes the whole port
    // match and not just its first digits.
    EXPECT_NE(r.out.find("telnet on port " + ports["telnet"] + ","), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SSH on " + ports["ssh"] + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the web on " + ports["web"] + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("http://127.0.0.1:" + ports["web"] + "/"), std::string::npos) << r.out;
    // The line break and two spaces require the option to start a line of its own in the list; a
    // mention in the running text doesn't count.
    for (const char* option :
         {"--port N ", "--ssh-port N ", "--no-ssh ", "--web-port N ", "--no-web "})
        EXPECT_NE(r.out.find(std::string("\n  ") + option), std::string::npos) << option << "\n"
                                                                               << r.out;
    EXPECT_NE(r.out.find("(board.toml: port; " + ports["telnet"] + ")"), std::string::npos);
    EXPECT_NE(r.out.find("(board.toml: ssh.port; " + ports["ssh"] + ")"), std::string::npos);
    EXPECT_NE(r.out.find("(board.toml: web.port; " + ports["web"] + ")"), std::string::npos);
    EXPECT_EQ(r.out.find("telnet only"), std::string::npos) << "--no-ssh leaves the web on";
}

// Asking who is on is no fault while no server runs: the answer says why nobody is.
TEST_F(CommandLine, WhoWithNoServerSaysSo) {
    const auto r = board({"who"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared whole, as this is the command's ordinary answer. The same state makes reload and
    // broadcast fail with status 1, as the refusals above expect.
    EXPECT_EQ(r.out, "no server is running: nobody is on line\n");
    EXPECT_EQ(r.err, "");
}

// The option stands where the USERID belongs. It must be taken as a request for help and not
// create an account of that name, which the user list then confirms.
TEST_F(CommandLine, HelpOfAddIsNoUser) {
    const auto r = board({"user", "add", "--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(board({"user", "list"}).out.find("--help"), std::string::npos);
}

// Only `serve` and `init` make a data directory: a mistyped one is said to be wrong.
TEST(NoBoard, ACommandOnAMissingDirectoryMakesNone) {
    TempDir dir("quendril-cli-none");
    const fs::path missing = dir / "mistyped";
    // A directory that exists but holds no board has to be answered like one that is missing.
    const fs::path empty = dir / "empty";
    fs::create_directory(empty);
    const std::vector<std::vector<std::string>> commands = {{"who"},
                                                            {"user", "show", "Alice"},
                                                            {"audit"},
                                                            {"user", "list"},
                                                            {"cleanup", "--yes"},
                                                            {"records", "dump", "BBSUSR.DAT"},
                                                            {"user", "add", "Alice"}};
    // Commands that read and commands that write are both tried, since either could create a file
    // by opening the board. The directories are checked once after all the runs, so a failure
    // there doesn't tell which command left something behind.
    for (const auto& args : commands) {
        for (const fs::path& data : {missing, empty}) {
            const auto r = run_board(data, args);
            EXPECT_EQ(r.status, 1) << args[0] << ": " << r.err;
            EXPECT_NE(r.err.find(data.string() + ": no board here"), std::string::npos) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(empty));
}

TEST(Init, MakesABoardWithItsSysopAndNothingWhenRefused) {
    TempDir dir("quendril-cli-init");
    // Both runs of init below use this same path, so the second one also shows that the refused
    // first one left nothing in its way.
    const fs::path data = dir / "board";
    // A refused password makes nothing.
    const auto short_pw = run_board(data, {"init", "--sysop", "Sysop", "--password-stdin"}, "ab\n");
    EXPECT_EQ(short_pw.status, 1);
    EXPECT_NE(short_pw.err.find("4 to 128"), std::string::npos) << short_pw.err;
    EXPECT_FALSE(fs::exists(data));

    const auto made =
        run_board(data, {"init", "--sysop", "Sysop", "--password-stdin"}, "gong-5150\n");
    ASSERT_EQ(made.status, 0) << made.err;
    struct stat st {};
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    // The mask removes the file type bits of st_mode and leaves the permissions: the owner alone
    // may enter the directory.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* file : {"board.toml", "board.db", "QUENDRIL.MDF", "quendril.msg"})
        EXPECT_TRUE(fs::exists(data / file)) << file;
    EXPECT_NE(TempDir::read(data / "board.toml").find("# "), std::string::npos);
    const auto shown = run_board(data, {"user", "show", "Sysop"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // The newline in the search means that the list of keys ends there, so the sysop gets these
    // two and no third after them.
    EXPECT_NE(shown.out.find("keys USER,SYSOP\n"), std::string::npos) << shown.out;
}

TEST_F(CommandLine, LoadKeepsWhatItReplacesAndTakesItBack) {
    const std::string users = dump("BBSUSR.DAT");
    // Only Sysop's record: Alice is gone after this load.
    const std::string sysop_only = users.substr(0, users.find('\n') + 1);
    const auto loaded = board({"records", "load", "BBSUSR.DAT", "--yes"}, sysop_only);
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    ASSERT_EQ(dump("BBSUSR.DAT"), sysop_only);
    // Listed before the dump is loaded back below, so the single load made so far has to account
    // for exactly one file.
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(data_ / "backups"))
        kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].filename().string().rfind("BBSUSR.DAT-", 0), 0u) << kept[0];
    // The message must give the path of the kept dump, which is how the sysop learns where to find
    // it.
    EXPECT_NE(loaded.err.find(kept[0].string()), std::string::npos) << loaded.err;
    struct stat st {};
    ASSERT_EQ(stat(kept[0].c_str(), &st), 0);
    // The kept dump holds the account records, so it is readable and writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TempDir::read(kept[0]), users);
    // The kept dump loads back as it was.
    ASSERT_EQ(board({"records", "load", "BBSUSR.DAT", "--yes"}, users).status, 0);
    EXPECT_EQ(dump("BBSUSR.DAT"), users);
    // An empty load, when said so, empties the file.
    ASSERT_EQ(board({"records", "load", "QUENDPLY.DAT", "--allow-empty", "--yes"}, "").status, 0);
}

// `records list` names exactly the files the other records commands take.
TEST_F(CommandLine, RecordsListNamesTheFilesThatLoad) {
    const auto listed = board({"records", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::istringstream names(listed.out);
    int count = 0;
    for (std::string name; std::getline(names, name); ++count) {
        const auto dumped = board({"records", "dump", name});
        ASSERT_EQ(dumped.status, 0) << name << ": " << dumped.err;
        // A file without records dumps as nothing, and load refuses an empty dump unless
        // --allow-empty is given. Loading a file's own dump has to leave it as it was.
        const auto loaded = board({"records", "load", name, "--allow-empty", "--yes"}, dumped.out);
        EXPECT_EQ(loaded.status, 0) << name << ": " << loaded.err;
        EXPECT_EQ(dump(name), dumped.out) << name;
    }
    // The four are those named in the LoadIntoTheCatalog row: BBSUSR.DAT, QUENDDAT.DAT,
    // QUENDPLY.DAT and ZORFAPLY.VIR. A new record file changes both places.
    EXPECT_EQ(count, 4) << listed.out;
}

TEST_F(CommandLine, CleanupSaysWhetherItDrawsOrCountsDown) {
    // Writes "05" into the counter; the cleanup then leaves "04", read back from the same two
    // characters of the dump.
    ASSERT_NO_FATAL_FAILURE(set_days_left(5));
    const auto down = board({"cleanup", "--yes"});
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_NE(down.err.find("counts down from 5 to 4 days"), std::string::npos) << down.err;
    EXPECT_EQ(dump("QUENDDAT.DAT").substr(20, 2), "04");
    ASSERT_NO_FATAL_FAILURE(set_days_left(1));
    // Left without --yes on purpose: on the day of a draw the refusal itself must say what the
    // cleanup would do, and the counter must still read "01" afterwards.
    const auto draw = board({"cleanup"});
    EXPECT_EQ(draw.status, 2);
    EXPECT_NE(draw.err.find("draws today"), std::string::npos) << draw.err;
    EXPECT_EQ(dump("QUENDDAT.DAT").substr(20, 2), "01") << "a refused cleanup ran";
}

TEST_F(CommandLine, UserListShowsEveryUserOrThoseWithTheKeys) {
    const auto all = board({"user", "list"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("USER-ID"), std::string::npos);
    EXPECT_NE(all.out.find("Alice"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("Sysop"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find(" 100 "), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("never"), std::string::npos) << all.out;
    // The key is given in small letters while the account holds SYSOP, so this also checks that
    // the filter ignores case.
    const auto sysops = board({"user", "list", "--keys", "sysop"});
    ASSERT_EQ(sysops.status, 0) << sysops.err;
    EXPECT_EQ(sysops.out.find("Alice"), std::string::npos) << sysops.out;
    EXPECT_NE(sysops.out.find("Sysop"), std::string::npos) << sysops.out;
    EXPECT_TRUE(board({"user", "delete", "Alice", "--yes"}).status == 0);
    EXPECT_EQ(board({"user", "list"}).out.find("Alice"), std::string::npos);
}

// An IPv6 address is printed with its port apart: [::1]:PORT.
TEST_F(CommandLine, ServesIpv6WithTheAddressInBrackets) {
    BoardServer server(data_, any_port, {"--host", "::1"});
    std::string error;
    if (!server.start(error)) {
        // A machine without IPv6 can't listen on ::1, and this skips the test there. Any other
        // failure to start still counts as one.
        if (error.find("cannot listen") != std::string::npos) GTEST_SKIP() << "no IPv6: " << error;
        FAIL() << error;
    }
    // The server picks its port at the start, so the expected text is built from the port it
    // reports. The space at the end makes sure the whole number was matched.
    EXPECT_NE(server.log().find("on [::1]:" + std::to_string(server.port()) + " "),
              std::string::npos)
        << server.log();
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
