#include "cli/audit_follow.h"

#include "audit/query.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace board::cli {

namespace {

// The lines added to a file since the last look. A file that shrank or was
// replaced is read again from its start.
class LogReader {
  public:
    explicit LogReader(std::filesystem::path path) : path_(std::move(path)) {}

    std::vector<std::string> new_lines() {
        std::vector<std::string> lines;
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) return lines;
        if (st.st_ino != inode_ || static_cast<std::uintmax_t>(st.st_size) < offset_) {
            inode_ = st.st_ino;
            offset_ = 0;
            partial_.clear();
        }
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        offset_ += chunk.size();
        partial_ += chunk;
        std::size_t start = 0;
        for (std::size_t nl; (nl = partial_.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(partial_.substr(start, nl - start));
        partial_.erase(0, start);  // a line still being written waits for its end
        return lines;
    }

  private:
    std::filesystem::path path_;
    ino_t inode_ = 0;
    std::uintmax_t offset_ = 0;
    std::string partial_;
};

// A line that is not an entry (written by hand, cut short) passes only a
// query that asks for no time, by its whole text.
bool wanted(const audit::Query& q, const std::string& line) {
    if (auto entry = audit::parse_line(line)) return audit::matches(q, *entry);
    return !q.since && audit::matches(q, audit::Entry{0, line, ""});
}

}  // namespace

int follow_audit(const std::filesystem::path& data_dir, const std::vector<std::string>& args) {
    const Result<audit::Query> q = audit::parse_query(args, 1, std::time(nullptr));
    if (!q) {
        std::fprintf(stderr, "quendril-board: %s\n", q.error().c_str());
        return 2;
    }
    LogReader log(data_dir / "AUDIT.LOG");
    std::deque<std::string> first;
    for (std::string& line : log.new_lines()) {
        if (!wanted(*q, line)) continue;
        first.push_back(std::move(line));
        if (q->tail != 0 && first.size() > q->tail) first.pop_front();
    }
    for (const std::string& line : first)
        std::printf("%s\n", line.c_str());
    for (;;) {
        std::fflush(stdout);
        if (std::ferror(stdout)) return 1;  // the reader has gone
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const std::string& line : log.new_lines())
            if (wanted(*q, line)) std::printf("%s\n", line.c_str());
    }
}

}  // namespace board::cli
