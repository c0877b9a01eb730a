// `who`'s text: one line per connection, the line, the user-id, since when,
// the caller's address, where on the board ("logging on" before the logon).
#pragma once

#include "lines/status_snapshot.h"

#include <string>
#include <vector>

namespace board::server {

std::string who_text(const std::vector<lines::OnLine>& on_line);

}  // namespace board::server
