// A source using every type, escape and line-break rule, and the entries it
// must compile to.
#pragma once

#include <string>
#include <vector>

#include "messages/entry.h"

// Supplies parser tests with a source text and the entries expected from it. The numbered lines of
// sample_source and the rows of sample_entries pair up in order, so a change to one needs the same
// change in the other. The last entry has no blank before its type letter and no line end after
// it, which covers a source that stops right there.
inline std::string sample_source() {
    return "# Texts and options of the sample module\n"
           "   # an indented comment\n"
           "\n"
           "1 ADMIT {YES} B Let callers in\n"
           "2 REFUSE {  no  } B\n"
           "3 SYSKEY {ABCDEFGHIJKLMNOPQRST} K twenty characters, the most a key may have\n"
           "4 TITLE {Lumbola ~{beta~} ~x ~~} S\n"
           "5 COST {-42} N    trailing blanks dropped   \n"
           "6 HELLO {\n"
           "Hello %s,\n"
           "  welcome back!\n"
           "} T a greeting\n"
           "7 ENTRY {\n"
           "Name: ________\n"
           "Days: ___\n"
           "} F\n"
           "8 ANSI {\x1b[1;33m\xb0\xb1\xb2\x1b[0m\x01\rz} T\n"
           "9 NOTHING {} T\n"
           "10 BREAKS {\n"
           "\n"
           "x\n"
           "\n"
           "} T\n"
           "999 LAST9 {end}T";
}

// Expected texts have CR LF for each line end inside the braces, without the one right after the
// opening brace and the one right before the closing brace: entry 10 holds LF LF x LF LF and
// becomes CR LF x CR LF. In TITLE, ~{ ~} and ~~ lose their tilde while ~x stays as it is.
inline std::vector<board::messages::Entry> sample_entries() {
    using board::messages::EntryType;
    return {
        {1, "ADMIT", EntryType::YesNo, "YES", "Let callers in"},
        {2, "REFUSE", EntryType::YesNo, "  no  ", ""},
        {3, "SYSKEY", EntryType::Key, "ABCDEFGHIJKLMNOPQRST",
         "twenty characters, the most a key may have"},
        {4, "TITLE", EntryType::Short, "Lumbola {beta} ~x ~", ""},
        {5, "COST", EntryType::Number, "-42", "trailing blanks dropped"},
        {6, "HELLO", EntryType::Text, "Hello %s,\r\n  welcome back!", "a greeting"},
        {7, "ENTRY", EntryType::Form, "Name: ________\r\nDays: ___", ""},
        {8, "ANSI", EntryType::Text, "\x1b[1;33m\xb0\xb1\xb2\x1b[0m\x01\rz", ""},
        {9, "NOTHING", EntryType::Text, "", ""},
        {10, "BREAKS", EntryType::Text, "\r\nx\r\n", ""},
        {999, "LAST9", EntryType::Text, "end", ""},
    };
}

// The same source with CR LF line ends.
inline std::string with_crlf(const std::string& text) {
    // Only LF gains a CR, so the lone CR inside entry 8 passes through unchanged. Text that
    // already has CR LF would come out with two CRs.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
