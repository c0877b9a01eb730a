#include "records/diagnostics.h"

#include <cstdio>
#include <string>

namespace board::records::detail {

void diagnose(std::string_view text) {
    std::string line = "records: ";
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace board::records::detail
