// The audit trail: timestamped entries (summary, detail) kept in the board's
// database inside the call's transaction, and after the commit appended to
// the plain-text AUDIT.LOG that a sysop can tail.
#pragma once

#include "quendril_api.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace board::audit {

struct Entry {
    std::time_t time;
    std::string summary;
    std::string detail;
};

// Where the log lives, and which clock stamps the entries.
void open(const std::filesystem::path& data_dir, std::function<std::time_t()> now = {});
void record(const char* summary, const char* detail_format, const HostArg* args, std::size_t count);
void record_text(const std::string& summary, const std::string& detail);
// The call committed: its entries go to AUDIT.LOG. A rolled-back call drops them.
void after_commit();
void after_rollback();
// A commit failed: written straight to AUDIT.LOG (never to the database).
void log_failure(const std::string& why);
// The newest `count` entries (all when 0), oldest first.
std::vector<Entry> tail(std::size_t count);

}  // namespace board::audit
