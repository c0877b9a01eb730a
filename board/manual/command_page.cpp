// quendril-board(1), from the command table and the exit statuses.
#include "cli/command_table.h"
#include "core/exit_status.h"
#include "core/version.h"
#include "manual/pages.h"
#include "manual/roff.h"
#include "records/layout.h"
#include "records/record_files.h"
#include "ssh/host_key.h"

#include <cctype>

namespace board::manual {

namespace {

// The text goes through roff_line first and the font escapes are put round the result, so "--data"
// becomes \fB\-\-data\fR. Pass plain text only: markup already in it would be escaped and printed
// as typed. The closing \fR sets roman, not the font in use before, so a call can't be nested
// inside other font changes.
std::string bold(std::string_view text) {
    return "\\fB" + roff_line(text) + "\\fR";
}

// Used for the words a reader replaces, such as DIR; the same escaping and the same return to
// roman as bold.
std::string italic(std::string_view text) {
    return "\\fI" + roff_line(text) + "\\fR";
}

// "\fBuser add\fR \fIUSERID\fR [\fB\-\-credits\fR \fIN\fR] ..."
std::string synopsis(const cli::CommandSpec& command) {
    // The --data option stands before the command's own words in each synopsis. As the line begins
    // with a font escape, roff can't take it for a request.
    std::string line = bold("quendril-board") + " [" + bold("--data") + " " + italic("DIR") + "] " +
                       bold(command.name());
    for (std::string_view p : command.positionals)
        line += " " + italic(p) + (command.rest ? " ..." : "");
    for (const cli::OptionSpec& o : command.options) {
        // An option and its value are not parted at a line's end.
        line += " [" + bold(o.name);
        // The backslash and space make roff's unbreakable space; a plain space, as between the
        // positionals, may become a line end when the text is filled. A Flag takes no value, so
        // its bracket closes right after the name.
        if (o.kind != cli::Kind::Flag) line += "\\ " + italic(o.value_name);
        line += "]";
    }
    // The newline ends the input line, so that the .PP which command_entry adds next stands at a
    // line's start, where alone roff reads it as a request.
    return line + "\n";
}

// .TP takes the next input line as the tag and what follows as the indented body, so name and
// value must share one line. The help must be a single line too: roff_line guards a leading dot at
// the start of its text only, not after a newline inside it.
std::string option_entry(const cli::OptionSpec& o) {
    std::string tag = bold(o.name);
    if (o.kind != cli::Kind::Flag) tag += " " + italic(o.value_name);
    return ".TP\n" + tag + "\n" + roff_line(o.help) + "\n";
}

// One subsection: heading, synopsis, summary, help, options, example. Each piece ends with a
// newline, which the request opening the next piece relies on.
std::string command_entry(const cli::CommandSpec& command) {
    std::string out = ".SS " + roff_argument(command.name()) + "\n";
    out += synopsis(command);
    // The table's summary is a phrase without capital or full stop; "list the users" would come
    // out as "List the users." It must not be empty, since both [0] and substr(1) need a first
    // character.
    out += ".PP\n" +
           roff_line(std::string(1, static_cast<char>(std::toupper(command.summary[0]))) +
                     std::string(command.summary.substr(1)) + ".") +
           "\n";
    // roff_text, unlike roff_line, takes several lines: blank ones in the help become paragraph
    // breaks.
    out += ".PP\n" + roff_text(command.help);
    if (!command.options.empty()) {
        // .RS indents all that follows until its .RE, so the two must stay paired within this
        // branch, or the rest of the page would shift to the right.
        out += ".PP\nOptions:\n.RS\n";
        for (const cli::OptionSpec& o : command.options)
            out += option_entry(o);
        out += ".RE\n";
    }
    // roff_verbatim keeps the example's line breaks and ends with .fi and a newline, so filling is
    // on again before .RE.
    out += ".PP\nExample:\n.RS\n" + roff_verbatim(command.example) + ".RE\n";
    return out;
}

// The name may be a whole list of files, which then share one tag; the description may span lines
// and use backquotes for bold.
std::string file_entry(std::string_view name, std::string_view what) {
    return ".TP\n" + bold(name) + "\n" + roff_text(what);
}

// The record files' names come from the records layout, sorted into those held as tables of the
// database and those kept as own files, so both entries follow a change of layout. The other
// entries are written out here by hand.
std::string files() {
    std::string tables, own;
    for (const std::string& name : records::record_file_names()) {
        // A reference to one of the two lists, so the line below appends to the chosen one. The
        // comma comes before every name but a list's first: "A", then "A, B".
        std::string& list = records::detail::kept_as_own_file(name) ? own : tables;
        list += (list.empty() ? "" : ", ") + name;
    }
    std::string out = ".SH FILES\n"
                      "In the data directory; every file the board makes is its owner's alone.\n";
    out += file_entry("board.toml", "The board's settings; see quendril-board.toml(5).");
    out += file_entry(records::detail::database_name,
                      "The board's one database (SQLite, in WAL mode: with board.db-wal and "
                      "board.db-shm while it is open). It holds the record files " +
                          tables +
                          ", each as a table of its own, the audit trail and the board's own "
                          "tables. `records dump` and `records load` name the record files.");
    // Without such files there would be a tag with no name in it, so the entry is left out.
    if (!own.empty())
        out += file_entry(own, "A record file kept as a SQLite file of its own: the empty copy "
                               "a new raffle starts from.");
    out += file_entry("QUENDRIL.MDF",
                      "Which module to load: its name, library, start routine and message file. "
                      "Copied from the installation when missing.");
    out += file_entry("quendril.msg",
                      "The module's texts and options, the sysop's to edit; compiled to "
                      "quendril.mcv when it changes. Copied from the installation when missing; "
                      "entries a newer installation has are added to it, never overwritten.");
    out += file_entry(ssh::HOST_KEY_FILE, "The SSH host key, made at the first start.");
    out += file_entry("AUDIT.LOG", "The audit trail as plain text, one entry a line as it "
                                   "commits; opened for each entry, so logrotate may move it.");
    out += file_entry("backups/", "The daily backups (board-YYYYmmdd-HHMMSS, see [backup] in "
                                  "quendril-board.toml(5)) and what `records load` replaced.");
    out += file_entry("control.sock", "The running server's control socket, through which the "
                                      "other commands reach it.");
    out += file_entry("board.lock", "Held by the server, or by a command working on the files, "
                                    "so that one works on the directory at a time.");
    out += file_entry("replaced-*/",
                      "The files a `restore` replaced, kept until the sysop removes them.");
    out += file_entry("pre-upgrade/", "Only after an upgrade from the layout of one SQLite file "
                                      "per record file: those files as they were.");
    return out;
}

// The number is the tag and its meaning the body, in the order of EXIT_STATUSES; a status added
// there appears here by itself.
std::string exit_statuses() {
    std::string out = ".SH \"EXIT STATUS\"\n";
    for (const ExitStatusMeaning& s : EXIT_STATUSES)
        out += ".TP\n" + bold(std::to_string(s.status)) + "\n" + roff_text(s.meaning);
    return out;
}

}  // namespace

// Builds the page from top to bottom as one string. Literals appended directly are roff already
// and carry their own escapes, while plain prose and values from the tables go through the roff
// helpers; mixing the two would print escapes or lose hyphens.
std::string command_page() {
    std::string out = ".\\\" Written by the build from the command table; edit that, not this.\n";
    // The empty third argument is the date, so the page doesn't change with the day it is built.
    // .nh turns hyphenation off, so that no command or file name is split with a hyphen that isn't
    // part of it.
    out += ".TH QUENDRIL\\-BOARD 1 \"\" " +
           roff_argument("quendril-board " + std::string(VERSION)) + " \"Board commands\"\n.nh\n";
    // The "name \- description" form on one line is what whatis and apropos index.
    out += ".SH NAME\nquendril\\-board \\- serve the board and manage its users, records and "
           "backups\n";
    // .br keeps the three forms on lines of their own; filling would otherwise run them together.
    out += ".SH SYNOPSIS\n" + bold("quendril-board") + " [" + bold("--data") + " " + italic("DIR") +
           "] " + italic("COMMAND") + " [" + italic("ARGUMENTS") + "] [" + italic("OPTIONS") +
           "]\n.br\n" + bold("quendril-board") + " " + italic("COMMAND") + " " + bold("--help") +
           "\n.br\n" + bold("quendril-board") + " " + bold("--help") + " | " + bold("--version") +
           "\n";
    out +=
        ".SH DESCRIPTION\n" +
        roff_text("quendril-board runs a multi-line bulletin board and its module: `serve` takes "
                  "callers on telnet, SSH and the web. The other commands manage the users, run "
                  "the daily cleanup, read the audit trail, dump and load record files, and back "
                  "the board up and restore it.\n\n"
                  "While a server serves the data directory, the commands go through its control "
                  "socket and callers see their effect at once; otherwise they work on the files "
                  "directly. Passwords are hashed before they leave the command and are never "
                  "stored, logged or shown.\n\n"
                  "`quendril-board COMMAND --help` prints a command's help, the same text as "
                  "below; `quendril-board --help` lists the commands.");
    out += ".SH OPTIONS\nEvery command takes these.\n";
    out += ".TP\n" + bold("--data") + " " + italic("DIR") + "\n" +
           roff_text("The data directory (see DATA DIRECTORY).");
    out += ".TP\n" + bold("--help") + ", " + bold("-h") + "\n" +
           roff_text("Prints the command's help and does nothing else.");
    out += ".TP\n" + bold("--version") + "\n" + roff_text("Prints the version (alone, first).");
    out += ".SH COMMANDS\n";
    // Commands appear in the table's order, and a new one needs no change here.
    for (const cli::CommandSpec& c : cli::command_table())
        out += command_entry(c);
    // The std::string at the front makes each + join text, which two bare literals can't do. The
    // variable's name and the default directory come from the cli constants and are escaped with
    // the prose around them.
    out += ".SH \"DATA DIRECTORY\"\n" +
           roff_text(std::string("The data directory is the one named by --data DIR; without "
                                 "it, $") +
                     cli::DATA_DIR_VARIABLE + "; without that, " + cli::DEFAULT_DATA_DIR +
                     " (relative to the current directory). The packaged service serves "
                     "/var/lib/quendril-board as the user quendril.\n\n"
                     "Only init and serve create a data directory, and restore, which puts a "
                     "backed-up board there; every other command on a directory that holds no "
                     "board refuses it and changes nothing, so a mistyped --data never makes "
                     "an empty board. The directory must belong to the user running the "
                     "command and be closed to others (mode 700); at every start the server "
                     "names each file in it that others may read.");
    out += ".SH ENVIRONMENT\n.TP\n" + bold(cli::DATA_DIR_VARIABLE) + "\n" +
           roff_text("The data directory when --data is not given.");
    out += exit_statuses();
    out += files();
    // Appended as roff, not through roff_text, because bold has already put font escapes into it.
    out += ".SH SIGNALS\nTo the process of " + bold("serve") + ":\n";
    out += ".TP\n" + bold("SIGTERM") + ", " + bold("SIGINT") + "\n" +
           roff_text("Stop serving: the callers are told and logged off, every file is closed, "
                     "and serve ends with status 0.");
    out += ".TP\n" + bold("SIGHUP") + "\n" +
           roff_text("Reload, as `quendril-board reload` does: quendril.msg is compiled again "
                     "and the settings of board.toml that can change while serving are taken; "
                     "a faulty file is refused with its line and the board goes on as it was.");
    // The section numbers stay outside the bold, as manual pages usually set references.
    out += ".SH \"SEE ALSO\"\n" + bold("quendril-board.toml") + "(5), " + bold("sqlite3") +
           "(1), " + bold("systemctl") + "(1), " + bold("journalctl") + "(1)\n";
    return out;
}

}  // namespace board::manual
