/*
 * Selects files of a data directory by name and leading bytes, and copies them so that the owner
 * alone can read them. The two listing functions share one sorted directory scan and return bare
 * file names, so a caller joins them to the directory again. A database is recognised from its
 * first 16 bytes without opening it through SQLite. Creating a folder and copying a file report
 * failure as a Status holding the path and the system's reason.
 */
#include "control/backup_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace board::control {

namespace fs = std::filesystem;

namespace {

// The size test comes first because the subtraction is unsigned: a name shorter than the tail
// would wrap round.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A directory that cannot be opened gives an empty list. Sorting makes the result independent of
// the order in which the file system lists its entries.
std::vector<fs::path> sorted_files(const fs::path& dir, bool (*wanted)(const fs::path&)) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file(ec) && wanted(e.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

bool is_sqlite_file(const fs::path& file) {
    static const char header[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                    'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(file, std::ios::binary);
    char start[16] = {};
    // A file shorter than 16 bytes fails the read, so an empty file is no database.
    return in.read(start, sizeof start) && std::memcmp(start, header, sizeof header) == 0;
}

std::vector<fs::path> other_databases(const fs::path& dir) {
    return sorted_files(dir, [](const fs::path& p) {
        const std::string name = p.filename().string();
        return name != BOARD_DATABASE && !ends_with(name, "-wal") && !ends_with(name, "-shm") &&
               !ends_with(name, "-journal") && is_sqlite_file(p);
    });
}

std::vector<fs::path> plain_files(const fs::path& dir) {
    return sorted_files(dir, [](const fs::path& p) {
        const std::string name = p.filename().string();
        return name == "board.toml" || ends_with(name, ".MDF") || ends_with(name, ".msg");
    });
}

Status make_new_folder(const fs::path& dir) {
    if (mkdir(dir.c_str(), 0700) != 0) {
        if (errno == EEXIST) return failure(dir.string() + " exists already: name a new folder");
        return failure(dir.string() + ": " + std::strerror(errno));
    }
    // The mode as asked, whatever the umask.
    if (chmod(dir.c_str(), 0700) != 0) return failure(dir.string() + ": " + std::strerror(errno));
    return {};
}

Status copy_private(const fs::path& from, const fs::path& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failure(from.string() + ": " + std::strerror(errno));
    // O_EXCL refuses a file or link already at `to`, and the mode given at creation means the copy
    // is at no moment readable by others.
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // Kept aside because close may overwrite errno before the message is built.
        const int e = errno;
        close(in);
        return failure(to.string() + ": " + std::strerror(e));
    }
    char buf[64 * 1024];
    Status result;
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            result = failure(from.string() + ": " + std::strerror(errno));
            break;
        }
        // A write may take part of the piece (a disk filling up); the next
        // one then says why it takes no more.
        ssize_t done = 0;
        while (done < n && result) {
            const ssize_t w = write(out, buf + done, static_cast<std::size_t>(n - done));
            if (w < 0)
                result = failure(to.string() + ": " + std::strerror(errno));
            else
                done += w;
        }
        if (!result) break;
    }
    // A copy counts as done only once its data has been flushed to the disk.
    if (result && fsync(out) != 0) result = failure(to.string() + ": " + std::strerror(errno));
    close(in);
    // Some file systems report a write error only at close. An earlier failure keeps its own
    // reason.
    if (close(out) != 0 && result) result = failure(to.string() + ": " + std::strerror(errno));
    return result;
}

// Builds names only and does not look whether the files exist; the first entry is the database
// itself.
std::vector<fs::path> with_companions(const fs::path& file) {
    return {file, fs::path(file.string() + "-wal"), fs::path(file.string() + "-shm"),
            fs::path(file.string() + "-journal")};
}

}  // namespace board::control
