/*
 * Declares each command as one row of a table and answers questions about the commands by walking
 * the rows. The table is built at the first call of command_table() and then stays, so spec
 * pointers and word views taken from it hold until the process ends. Lookup, spelling hints and
 * both help lists go through that one accessor, so a new row reaches them all. The lists print in
 * row order.
 */
#include "cli/command_table.h"

#include "config/board_config.h"
#include "config/nearest_name.h"
#include "events/clock.h"

#include <algorithm>
#include <cstdint>

namespace board::cli {

namespace {

// Shared by the rows that want a confirmation: user delete, cleanup, records load and restore. A
// change here reaches all four.
const OptionSpec YES{
    "--yes", Kind::Flag, "", "go on without asking (needed when not at a terminal)", 0, 0, true};
// Shared by init, user add and user set, so the three take a password from a pipe under the same
// name.
const OptionSpec PASSWORD_STDIN{"--password-stdin",
                                Kind::Flag,
                                "",
                                "read the password as one line of standard input",
                                0,
                                0,
                                true};
// The upper bound is only what a signed 64-bit number can hold, which is why the help text names
// just the lower one.
const OptionSpec CREDITS{"--credits", Kind::Number, "N", "credits (0 or more)", 0, INT64_MAX};
const OptionSpec DAYS{"--days", Kind::Number, "N", "days of membership (0 to 65535)", 0, 65535};
// For user add and user set, where the keys are given to a user. The user list row spells out its
// own --keys, because there the same name filters the list and needs other help.
const OptionSpec KEYS{"--keys", Kind::Keys, "K1,K2", "the keys the user holds, comma-separated"};

// A row's words are either one command word or a group and a word after it, as in "user" and
// "add". nearest_command_word() and group_list() count on the group coming first and look no
// further than the second word; a third would be matched by find_command() but never hinted at.
// Port and line limits are config's own constants, so these ranges follow them when they change.
std::vector<CommandSpec> make_table() {
    using config::MAX_LINES, config::MAX_PORT, config::MIN_LINES, config::MIN_PORT;
    // The defaults quoted in the help (2323, 2222, 8080) and the keys USER,SYSOP are plain text
    // that nothing ties to the settings or to SYSOP_KEYS, so a change there has to be repeated
    // here by hand.
    return {
        {{"serve"},
         {},
         false,
         {{"--host", Kind::Address, "ADDR", "address to listen on (board.toml: address)"},
          {"--port", Kind::Number, "N", "telnet port (board.toml: port; 2323)", MIN_PORT, MAX_PORT},
          {"--lines", Kind::Number, "N", "callers on line at once (board.toml: lines)", MIN_LINES,
           MAX_LINES},
          {"--time-scale", Kind::Decimal, "X", "run the board's calendar X times as fast", 0, 0,
           false, events::MIN_SCALE, events::MAX_SCALE},
          {"--ssh-port", Kind::Number, "N", "SSH port (board.toml: ssh.port; 2222)", MIN_PORT,
           MAX_PORT},
          {"--no-ssh", Kind::Flag, "", "no SSH front end (board.toml: ssh.enabled)"},
          {"--web-port", Kind::Number, "N",
           "web port, pages and terminal (board.toml: web.port; 8080)", MIN_PORT, MAX_PORT},
          {"--no-web", Kind::Flag, "", "no web front end (board.toml: web.enabled)"}},
         "run the board (telnet, SSH and the web)",
         "Serves the board on telnet, SSH and the web until stopped (Ctrl-C or\n"
         "SIGTERM): by default telnet on port 2323, SSH on 2222 and the web on 8080 (a\n"
         "browser's terminal at http://127.0.0.1:8080/, the status page at /status).\n"
         "The settings come from board.toml; the options override them for this run.\n"
         "--time-scale rehearses days in minutes: at 1440 a day of raffles takes a\n"
         "minute, while a caller's logon and idle times stay in real minutes.\n"
         "Makes the data directory when it is missing.",
         "quendril-board --data /srv/board serve --port 2424",
         true},
        {{"init"},
         {},
         false,
         {{"--sysop", Kind::Text, "USERID", "also add the first sysop (keys USER,SYSOP)"},
          PASSWORD_STDIN},
         "make a new board",
         "Makes the data directory with board.toml (every setting, commented) and the\n"
         "installation's files. With --sysop it adds that user with the SYSOP key; the\n"
         "password is asked twice at a terminal, or read from standard input with\n"
         "--password-stdin. Refuses a directory that holds a board already.",
         "quendril-board --data /srv/board init --sysop Sysop",
         true},
        {{"user", "add"},
         {"USERID"},
         false,
         {PASSWORD_STDIN, CREDITS, DAYS, KEYS},
         "add a user",
         "Adds a user (keys USER unless --keys says otherwise). At a terminal the password\n"
         "is asked twice; with --password-stdin it is one line of standard input.",
         "quendril-board user add Alice --credits 500 --keys USER,PAYING"},
        {{"user", "show"},
         {"USERID"},
         false,
         {},
         "show a user's credits, days and keys",
         "Prints a user's credits, days and keys.",
         "quendril-board user show Alice"},
        {{"user", "set"},
         {"USERID"},
         false,
         {PASSWORD_STDIN,
          CREDITS,
          DAYS,
          KEYS,
          {"--ssh-key-file", Kind::Text, "FILE",
           "add the SSH public keys of FILE (authorized_keys form)"},
          {"--ssh-keys-clear", Kind::Flag, "", "remove the user's SSH keys (before adding)"}},
         "change a user",
         "Changes what the options name; the rest stays. A user on line sees the change at\n"
         "once. --password-stdin sets a new password (asked at a terminal). The SSH keys\n"
         "let the user log on over SSH without the password.",
         "quendril-board user set Alice --days 30"},
        {{"user", "delete"},
         {"USERID"},
         false,
         {YES},
         "delete a user and what the modules keep of them",
         "Deletes the user's account and tells the modules, which drop what they keep of\n"
         "the user. Asks first at a terminal; needs --yes otherwise.",
         "quendril-board user delete Alice --yes"},
        {{"user", "list"},
         {},
         false,
         {{"--keys", Kind::Keys, "K1,K2", "only users holding every one of these keys"}},
         "list the users",
         "Lists every user: user-id, credits, days, keys and last logon.",
         "quendril-board user list --keys SYSOP"},
        {{"cleanup"},
         {},
         false,
         {YES},
         "run the daily cleanup now",
         "Runs the daily cleanup now, as the board does each day at the cleanup hour: the\n"
         "raffle counts down a day, or draws when its last day has come. Says first which\n"
         "it will be, asks at a terminal, needs --yes otherwise.",
         "quendril-board cleanup --yes"},
        {{"audit"},
         {},
         false,
         {{"--tail", Kind::Number, "N", "only the last N entries", 1, 1'000'000},
          {"--since", Kind::Text, "WHEN",
           "entries since a date YYYY-MM-DD, \"YYYY-MM-DD HH:MM\" or an age: 90m, 2h, 3d, 1w"},
          {"--grep", Kind::Text, "TEXT", "entries holding TEXT, in any letter case"},
          {"--follow", Kind::Flag, "", "go on printing new entries as they come, until Ctrl-C"}},
         "print the audit trail",
         "Prints the audit trail, oldest first, one entry a line. The options combine.",
         "quendril-board audit --since 2h --grep logon"},
        {{"who"},
         {},
         false,
         {},
         "list the callers on line",
         "Lists the callers on line of the running server under a header: each one's\n"
         "line, user-id, logon time, front end (telnet, ssh or web), address and where on\n"
         "the board (\"logging on\" before the logon). With no server running it says so.",
         "quendril-board who"},
        {{"broadcast"},
         {"TEXT"},
         true,
         {},
         "send a line to every caller on line",
         "Sends TEXT to every caller on line of the running server.",
         "quendril-board broadcast The board goes down at noon."},
        {{"records", "list"},
         {},
         false,
         {},
         "list the board's record files",
         "Lists the record files that `records dump` and `records load` take, one a line.",
         "quendril-board records list"},
        {{"records", "dump"},
         {"FILE"},
         false,
         {},
         "print a record file, one record a line in hex",
         "Writes the records of the record file FILE (e.g. BBSUSR.DAT) to standard\n"
         "output, one record a line in lower-case hex. Works while the board serves.",
         "quendril-board records dump BBSUSR.DAT > users.dump"},
        {{"records", "load"},
         {"FILE"},
         false,
         {{"--allow-empty", Kind::Flag, "", "accept a dump with no records (empties FILE)", 0, 0,
           true},
          YES},
         "replace a record file with a dump from standard input",
         "Replaces every record of FILE with the dump on standard input (as `records dump`\n"
         "writes it), while no server runs. When FILE has records, they are first written\n"
         "to DIR/backups/FILE-YYYYmmdd-HHMMSS.dump, and it asks at a terminal or needs\n"
         "--yes. An empty dump is refused unless --allow-empty.",
         "quendril-board records load BBSUSR.DAT --yes < users.dump"},
        {{"backup"},
         {"DEST"},
         false,
         {},
         "copy the board into a new folder, while it serves",
         "Writes a consistent copy of the board's databases, board.toml, the definition\n"
         "files and quendril.msg into DEST, a folder that must not exist yet (made mode\n"
         "700). Callers go on calling while it runs.",
         "quendril-board backup /srv/backups/board-monday"},
        {{"restore"},
         {"SRC"},
         false,
         {YES},
         "put a backup back, with the server stopped",
         "Checks every file of the backup SRC (integrity, record lengths, board.toml),\n"
         "moves the files it replaces to a replaced- folder of the data directory, then\n"
         "puts SRC's in place. Only while no server runs; asks at a terminal, needs\n"
         "--yes otherwise. A failed check changes nothing.",
         "quendril-board restore /srv/backups/board-monday --yes"},
        {{"reload"},
         {},
         false,
         {},
         "re-read quendril.msg and board.toml while serving",
         "Has the running server recompile quendril.msg and take the board.toml settings\n"
         "that can change while serving (SIGHUP does the same). A faulty file is refused\n"
         "with its line and the board goes on as it was; settings that need a new start\n"
         "are named.",
         "quendril-board reload"},
        // Further commands go here, one row each.
    };
}

}  // namespace

const std::vector<CommandSpec>& command_table() {
    // A local static is made once, even when two threads make the first call together.
    // make_table() must not call command_table() itself, since entering this initialization again
    // is undefined.
    static const std::vector<CommandSpec> table = make_table();
    return table;
}

// Keeps the longest row whose words all equal the first words of `args`. For "user add Alice" the
// row "user add" fits and words_taken is 2, which leaves Alice as the argument. For "user" alone
// each two-word row is longer than `args`, so the result is null and words_taken 0.
const CommandSpec* find_command(const std::vector<std::string>& args, std::size_t& words_taken) {
    const CommandSpec* best = nullptr;
    // Besides being the answer, this is the length to beat in the loop, so whatever the caller had
    // in it must go first.
    words_taken = 0;
    for (const CommandSpec& c : command_table()) {
        // The first test keeps args[i] below in range. The second passes over rows no longer than
        // the best so far, so of two equal rows the earlier one would win.
        if (c.words.size() > args.size() || c.words.size() <= words_taken) continue;
        bool fits = true;
        // Words are compared exactly, letter case included, and the loop ends at the first that
        // differs.
        for (std::size_t i = 0; i < c.words.size() && fits; ++i)
            fits = args[i] == c.words[i];
        if (fits) {
            // The address is of the row in the static table, which is why the loop variable has to
            // be a reference: a copy would be gone after its turn.
            best = &c;
            words_taken = c.words.size();
        }
    }
    return best;
}

// Gathers the words that could stand at the place of `typed` and leaves the choice to
// nearest_name(). With `group` "user" those are add, show, set, delete and list; an unknown group
// gathers none.
std::string nearest_command_word(std::string_view group, std::string_view typed) {
    std::vector<std::string_view> known;
    // `help` has no row in the table, so it would never be suggested unless added here.
    if (group.empty()) known.push_back("help");
    for (const CommandSpec& c : command_table()) {
        // The place of the wanted word in a row: 0 for a first word, 1 for the word after a group.
        const std::size_t at = group.empty() ? 0 : 1;
        // The length is tested first, so that words[at] exists for each row that gets past this
        // line; with a group, one-word rows such as "who" drop out here.
        if (c.words.size() <= at || (at == 1 && c.words[0] != group)) continue;
        // Several rows share a first word: "user" begins five and "records" three, yet each is
        // gathered once.
        if (std::find(known.begin(), known.end(), c.words[at]) == known.end())
            known.push_back(c.words[at]);
    }
    return config::nearest_name(typed, known);
}

std::string command_list() {
    std::string text = "usage: quendril-board [--data DIR] COMMAND [OPTIONS]\n\nCommands:\n";
    for (const CommandSpec& c : command_table()) {
        std::string left = "  " + c.name();
        // Pads the name to a column of 18, but with at least two spaces after it. A left part of 5
        // characters grows to 18; one of 17 becomes 19, so a long name pushes its own summary to
        // the right and never runs into it. The template argument is needed because size_t and int
        // would not deduce to one type.
        left.resize(std::max<std::size_t>(left.size() + 2, 18), ' ');
        text += left + std::string(c.summary) + "\n";
    }
    text += "\nquendril-board COMMAND --help tells more of one; --version prints the version.\n"
            "The data directory is --data DIR, else $QUENDRIL_DATA, else ./var.\n";
    return text;
}

// One usage line per row of the group. The text is empty for an unknown group and also for a
// one-word command such as "who", which is no group.
std::string group_list(const std::string& group) {
    std::string text;
    for (const CommandSpec& c : command_table())
        if (c.words.size() > 1 && c.words[0] == group)
            text += "  quendril-board " + usage_line(c) + "\n";
    return text;
}

}  // namespace board::cli
