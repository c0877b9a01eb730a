// The audit trail's entries as they stood at one moment, read through a
// read-only connection of board.db of its own: its read transaction holds the
// snapshot until the listing is let go, so the board commits beside it. It
// touches nothing of the board's, and so may be read on another thread than
// the board's, by one thread at a time.
#pragma once

#include "audit/audit.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace board::audit {

class Listing {
  public:
    // The newest `count` (all when 0) entries at or after `since` whose
    // summary or detail holds `text` in any letter case (any when empty), of
    // the board in `data_dir`, oldest first. Throws
    // records::Error when board.db cannot be read.
    Listing(const std::filesystem::path& data_dir, std::time_t since, const std::string& text,
            std::size_t count);
    ~Listing();
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // Appends up to `count` of the next entries; false once none is left.
    // Throws records::Error.
    bool next(std::size_t count, std::vector<Entry>& out);

  private:
    sqlite3* db_ = nullptr;
    std::string needle_;  // bound to the statement: it lives as long
    std::unique_ptr<records::detail::Statement> rows_;
    bool done_ = false;
};

}  // namespace board::audit
