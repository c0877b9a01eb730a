// `who`'s text: a header, then one line per connection: the line, the
// user-id, since when, the front end it came in by, the caller's address, and
// where on the board ("logging on" before the logon), in columns as wide as
// their widest value.
#pragma once

#include "lines/status_snapshot.h"

#include <string>
#include <vector>

namespace board::server {

std::string who_text(const std::vector<lines::OnLine>& on_line);

}  // namespace board::server
