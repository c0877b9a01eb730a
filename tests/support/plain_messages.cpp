/*
 * Builds the source of a message file from the installed one. The installation's text is walked
 * line by line, lines that fit the option pattern are copied unchanged, and a fixed block of
 * numbered texts and two screen forms is added after them. The option editor works on any such
 * source by value and returns the changed copy, so edits can be chained before the result is given
 * to a board.
 */
#include "plain_messages.h"

#include "test_board.h"

#include <regex>
#include <stdexcept>

namespace testing_support {

std::string plain_messages() {
    std::string src = TestBoard::installation_messages();
    // Keep the options (entries below 20 and the B/K ones); drop the texts.
    std::string options;
    std::regex entry(R"(^(\d+) ([A-Z][A-Z0-9]*) \{([^}]*)\} ([BK]).*$)");
    std::string line;
    for (std::size_t at = 0; at < src.size();) {
        std::size_t end = src.find('\n', at);
        // A last line without a newline ends at the end of the text; `at` then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = src.size();
        line = src.substr(at, end - at);
        // The whole line must match, so an option whose braces span several lines is not kept.
        if (std::regex_match(line, entry)) options += line + "\n";
        at = end + 1;
    }
    return options + R"(20 M20 {<20 %s|%s|%s>} T
21 M21 {<21 %s|%s|%s>} T
22 M22 {<22 %s|%s|%s>} T
23 M23 {<23 %s|%s|%s>} T
24 M24 {<24>} T
25 M25 {<25>} T
26 M26 {<26>} T
27 M27 {<27>} T
28 M28 {<28>} T
29 M29 {<29>} T
30 M30 {<30 %s>} T
31 M31 {<31 %s|%s>} T
32 M32 {<32 %s|%s|%s|%s|%s>} T
33 M33 {<33>} T
34 M34 {<34>} T
35 M35 {<35>} T
36 M36 {<36 %s|%s|%s|%s|%s>} T
38 M38 {<38 %d|%s>} T
39 M39 {<39 %s|%s>} T
40 M40 {<40 %d>} T
42 PRIZEFRM {
[DBTYPE ] [DBSTJP    ] [DBJP      ] [DBRESET] [DBDAY  ]
[DBCHARGE] [DBDAYCRED] [DBCOST] [DBINC ] [DBMULTI]
[DBWIN                         ] [DBAWON    ] [DBINFO]
[DBWON1                                  ]
[DBWON                                   ]
[DCQC] [DCUSERS] [DCCOUNT] [DCADD ] [DCCLOW] [DCCHI ] [DCDLOW] [DCDHI ]
[DCTIME] [DCRTIME] [DCADVERT] [DONE]
} F
43 CALLFRM {
[DDAC1     ] [DDRC1     ] [DDRE1     ] [DDAW1  ]
[DDKE1              ] [DDAA1     ]
[DDAC2     ] [DDRC2     ] [DDRE2     ] [DDAW2  ]
[DDKE2              ] [DDAA2     ]
[DDEXEMPT                      ] [DONE]
} F
)";
}

std::string set_option(std::string source, int option, const std::string& value) {
    // Group 1 is the line start and group 2 runs through the opening brace, so option 6 does not
    // match inside 16.
    std::regex entry("(^|\\n)(" + std::to_string(option) + " [A-Z][A-Z0-9]* \\{)[^}]*\\}");
    std::smatch m;
    if (!std::regex_search(source, m, entry)) throw std::runtime_error("no option");
    // For "\n16 ABC {YES}" the lengths are 13, 1 and 8; taking off one more for the closing brace
    // leaves 3, just "YES".
    return source.replace(static_cast<std::size_t>(m.position(2)) + m.length(2),
                          static_cast<std::size_t>(m.length(0) - m.length(1) - m.length(2) - 1),
                          value);
}

}  // namespace testing_support
