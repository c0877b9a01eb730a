// `audit --follow`: the entries the other options choose, then every new one
// as it comes, like tail -f, until interrupted. It reads AUDIT.LOG rather
// than board.db: the log has every committed entry in order, a plain file
// is read without opening the database (no lock taken, and no reader held
// open for hours that would keep the write-ahead log from being reset), and
// it is the same whether or not a server runs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace board::cli {

// `args` from "audit" on; the exit status (it returns only on an error).
int follow_audit(const std::filesystem::path& data_dir, const std::vector<std::string>& args);

}  // namespace board::cli
