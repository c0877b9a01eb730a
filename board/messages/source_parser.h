// Reads the source form of a message file (NAME.msg):
//
//   NUMBER NAME {TEXT} TYPE DESCRIPTION
//
// with '#' comment lines and blank lines between entries. The text may span
// lines; ~{ ~} ~~ stand for { } ~, a line break right after '{' or right
// before '}' is dropped and every other line break becomes CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "messages/entry.h"

namespace board::messages {

struct SourceEntry {
    Entry entry;
    int line = 0;           // line where the entry starts
    std::size_t begin = 0;  // the entry's bytes in the source: from the start of its
    std::size_t end = 0;    // first line to the end of its last, line break included
};

// Parses the whole source into its entries, in source order; stops at the
// first fault ("file:line: what is wrong"). `file_name` only names the file in
// the error text.
Result<std::vector<SourceEntry>> parse_source(std::string_view source, std::string_view file_name);

}  // namespace board::messages
