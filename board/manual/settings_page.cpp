// quendril-board.toml(5), from the list of board.toml's settings.
#include "config/setting_keys.h"
#include "core/version.h"
#include "manual/pages.h"
#include "manual/roff.h"

namespace board::manual {

namespace {

// The default is written out from a Settings object, not typed into the page, so tag and closing
// sentence both show what the program itself starts with.
std::string setting_entry(const config::SettingKey& key, const config::Settings& defaults) {
    std::string out = ".TP\n\\fB" + roff_line(key.name) + "\\fR = \\fI" +
                      roff_line(key.value.write(defaults)) + "\\fR\n";
    out += roff_text(key.description);
    // .IP without arguments starts a new paragraph at the entry's indentation, where .PP would
    // fall back to the margin. The sentence is joined before it is escaped: accepted "a number"
    // and default 5 would give "Takes a number; by default 5."
    out += ".IP\n" +
           roff_line("Takes " + key.value.accepted + "; by default " + key.value.write(defaults) +
                     ".") +
           "\n";
    return out;
}

}  // namespace

std::string settings_page() {
    // Nothing is read from a file here: a Settings object as constructed holds the defaults that
    // every entry prints.
    const config::Settings defaults;
    std::string out = ".\\\" Written by the build from the settings table; edit that, not this.\n";
    out += ".TH QUENDRIL\\-BOARD.TOML 5 \"\" " +
           roff_argument("quendril-board " + std::string(VERSION)) + " \"File formats\"\n.nh\n";
    out += ".SH NAME\nquendril\\-board.toml \\- the settings of a board served by "
           "quendril\\-board\n";
    out += ".SH SYNOPSIS\n\\fIDIR\\fR/board.toml\n";
    // The double quotes in the sample error stay as they are, since roff_text escapes them only in
    // macro arguments, not in running text.
    out += ".SH DESCRIPTION\n" +
           roff_text(
               "board.toml in the data directory DIR holds the board's settings, in TOML. "
               "`quendril-board init` (or the first start) writes every setting, commented, "
               "at its default; a setting left out keeps its default.\n\n"
               "A key or section the board does not know is refused with its line and the "
               "nearest known name (board.toml:3: unknown key \"prot\" (did you mean \"port\"?)), "
               "as is a value the setting does not take; the board then does not start, and a "
               "reload leaves the board as it was.\n\n"
               "`quendril-board reload` (or SIGHUP) takes the settings that can change while "
               "serving and names those that take effect at the next start. The options of "
               "`quendril-board serve` override address, port, lines and the [ssh] and [web] "
               "ports and switches for one run.");
    // Sections and the keys within them keep the order of their tables. A key is printed where its
    // section equals the name exactly, so one naming a section that isn't listed would not appear.
    for (const config::SettingSection& section : config::setting_sections()) {
        const std::string heading =
            section.name.empty() ? "THE TOP OF THE FILE" : "[" + std::string(section.name) + "]";
        // Quoted because the heading may hold spaces; a section named "web" gives "[web]", an
        // empty name the top's heading.
        out += ".SH " + roff_argument(heading) + "\n";
        // The top's introduction is the file's own heading, said above.
        if (!section.name.empty()) out += roff_text(section.description);
        for (const config::SettingKey& key : config::setting_keys())
            if (key.section == section.name) out += setting_entry(key, defaults);
    }
    // DIR and the text are roff already, so they are appended without the helpers.
    out += ".SH FILES\n.TP\n\\fIDIR\\fR/board.toml\nThe settings of the board in DIR.\n";
    out += ".SH \"SEE ALSO\"\n\\fBquendril\\-board\\fR(1)\n";
    return out;
}

}  // namespace board::manual
