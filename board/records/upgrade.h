// The upgrade from the layout of one SQLite file per record file: at the
// first start on such a directory, every old record file is imported into
// the database in one transaction; only once that committed are the old
// files moved into DIR/pre-upgrade/ (with a copy of board.db as it was). A
// crash before the commit leaves the old files where they were, and the next
// start imports them again.
#pragma once

#include <filesystem>

struct sqlite3;

namespace board::records::detail {

// Imports the old record files of `dir` into the catalog of `db` (open, in
// WAL mode, catalog present). Throws Error when the import fails; the old
// files are then left as they were.
void upgrade_old_layout(sqlite3* db, const std::filesystem::path& dir);

}  // namespace board::records::detail
