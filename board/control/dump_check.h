// What `records load` refuses before it replaces a file: a name that is none
// of the board's record files (the reason lists them), a record the file
// could never find (an empty unique key; the reason names its line), and a
// user file left without one valid account.
#pragma once

#include <string>

namespace board::control {

// Empty when `name` is one of the board's record files, else why not (one
// line, without its line end, listing them).
std::string refuse_file_name(const std::string& name);

// Empty when the dump `input` may replace the board's record file `name`,
// else why not (one line, without its line end). Lines that are not hex are
// left to the load.
std::string refuse_dump(const std::string& name, const std::string& input);

}  // namespace board::control
