// Whether a backed-up database holds the schema the board makes, and nothing
// else: its tables and indexes as the board creates them, no trigger or view.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace board::control {

// board.db: the board's own tables, and one table with its index for each
// record file record_files lists. Each problem is prefixed by `label`.
// `identifier` as SQL quotes it ("a""b").
std::string quoted_identifier(const std::string& identifier);
void check_board_schema(sqlite3* db, const std::string& label, std::vector<std::string>& problems);

// A record file kept as a SQLite file of its own (ZORFAPLY.VIR).
void check_record_file_schema(sqlite3* db, const std::string& label,
                              std::vector<std::string>& problems);

}  // namespace board::control
