/*
 * Reads a file whole into memory and replaces one in a single step. A replacement is written
 * beside the target, flushed, closed and only then renamed over it, so the target's name leads to
 * either the old bytes or the new ones. Error texts are made from errno, so system_error() must
 * run before another system call can change it.
 */
#include "messages/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board::messages {

namespace {

std::string system_error(const std::filesystem::path& path, const char* action) {
    return "cannot " + std::string(action) + " " + path.string() + ": " + std::strerror(errno);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write() may take fewer bytes than it was offered; the loop goes on with what is left.
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing already
// written, so it is not reported.
void sync_directory_of(const std::filesystem::path& path) {
    std::filesystem::path directory = path.parent_path();
    if (directory.empty()) directory = ".";
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_size) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(system_error(path, "read"));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The message is built before close(), which may overwrite errno.
            Failure failed = failure(system_error(path, "read"));
            ::close(fd);
            return failed;
        }
        if (n == 0) break;
        // Tested before appending, so bytes never holds more than max_size; a file of exactly
        // max_size is accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > max_size) {
            ::close(fd);
            return failure(path.string() + ": larger than " + std::to_string(max_size) + " bytes");
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

Status replace_file(const std::filesystem::path& path, std::string_view bytes) {
    // The same directory keeps the rename within one file system, which rename() requires.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure(system_error(temporary, "create"));
    // A replaced file keeps the permissions the sysop gave it.
    struct stat old_file {};
    // fchmod() is not subject to the umask, unlike the mode given to open(). The mask drops the
    // file type bits from st_mode.
    if (::stat(path.c_str(), &old_file) == 0) ::fchmod(fd, old_file.st_mode & 07777);
    // The flush must come before the rename, or a crash could leave the final name on incomplete
    // data.
    bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    std::string error = written ? std::string() : system_error(temporary, "write");
    // close() can still report a write error. An earlier error keeps its own message.
    if (::close(fd) != 0 && written) {
        written = false;
        error = system_error(temporary, "write");
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = system_error(path, "replace");
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failure(error);
    }
    sync_directory_of(path);
    return {};
}

}  // namespace board::messages
