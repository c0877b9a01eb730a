// One diagnostic line on stderr for a record-file call that failed.
#pragma once

#include <string_view>

namespace board::records::detail {

void diagnose(std::string_view text);

}  // namespace board::records::detail
