/*
 * Sends record-store diagnostics to the log, passing the text with its length because a
 * string_view need not end in NUL.
 */
#include "records/diagnostics.h"

#include "core/log_line.h"

namespace board::records::detail {

void diagnose(std::string_view text) {
    log_event("records: %.*s", static_cast<int>(text.size()), text.data());
}

}  // namespace board::records::detail
