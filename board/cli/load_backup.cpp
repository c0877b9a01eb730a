#include "cli/load_backup.h"

#include "accounts/account_layout.h"
#include "cli/control_client.h"
#include "cli/direct.h"
#include "control/dump_check.h"
#include "core/local_time.h"
#include "records/record_files.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board::cli {

namespace fs = std::filesystem;

namespace {

// Sends a harmless command and drops its output and result: what counts is whether a server took
// it.
bool served(const fs::path& data_dir) {
    control::CommandResult ignored;
    return send_to_server(
        data_dir, {"who"}, [](std::string_view) {}, ignored);
}

// Writes a dump of `name` to `path`; the records written, or the reason it
// failed ("no such record file" when there is none).
Result<std::size_t> write_backup(const fs::path& data_dir, const Installation& inst,
                                 const std::string& name, const fs::path& path) {
    // O_EXCL makes the open fail on an existing file, so an earlier backup is not overwritten;
    // 0600 keeps the dump to its owner.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failure(path.string() + ": cannot be written");
    std::size_t lines = 0;
    bool written = true;
    control::CommandResult r =
        run_directly(data_dir, inst, {"records", "dump", name}, [&](std::string_view piece) {
            // Counting newlines gives the same total however the dump is cut into pieces.
            for (char c : piece)
                lines += c == '\n';
            // A short write counts as a failure, and after one failure no further piece is
            // written.
            written = written &&
                      write(fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size());
        });
    // fsync stands first so that it runs even after a failed write; its own failure also spoils
    // the backup.
    written = fsync(fd) == 0 && written;
    close(fd);
    if (r.status != 0) {
        // The caller compares this text whole with "NAME: no such record file", so a trailing
        // newline would break the match.
        while (!r.err.empty() && r.err.back() == '\n')
            r.err.pop_back();
        return failure(r.err);
    }
    if (!written) return failure(path.string() + ": cannot be written");
    return lines;
}

}  // namespace

// A line holding nothing but carriage returns is blank; spaces make it a record. "a\n\r\nb" gives
// 2: "a" counts at its newline, the second line is blank, and "b" counts at the end without a
// newline.
std::size_t dump_records(const std::string& dump) {
    std::size_t count = 0;
    bool blank = true;
    for (char c : dump) {
        if (c == '\n') {
            count += blank ? 0 : 1;
            blank = true;
        } else if (c != '\r') {
            blank = false;
        }
    }
    return count + (blank ? 0 : 1);
}

Refusal guard_records_load(const fs::path& data_dir, const Installation& inst, const Parsed& p,
                           const std::string& input) {
    const std::string& name = p.positionals.at(0);
    if (std::string why = control::refuse_file_name(name); !why.empty())
        return {2, "records load: " + why};
    // The user file is never emptied: it keeps the sysop's account.
    if (dump_records(input) == 0 && !p.has("--allow-empty") &&
        records::record_file_named(name) != accounts::USER_FILE)
        return {2, "records load: standard input holds no records; --allow-empty empties " + name};
    if (std::string why = control::refuse_dump(name, input); !why.empty())
        return {1, "records load: " + why};
    // The server refuses a load; there is nothing to keep then.
    if (served(data_dir)) return {};
    const fs::path dir = data_dir / "backups";
    std::error_code ec;
    const bool made_dir = !fs::is_directory(dir) && fs::create_directory(dir, ec);
    if (made_dir) fs::permissions(dir, fs::perms::owner_all, ec);
    // Nothing kept: neither the file nor a folder made for it stays.
    const auto keep_nothing = [&](const fs::path& file) {
        fs::remove(file, ec);
        if (made_dir) fs::remove(dir, ec);
    };
    // Two loads within a second keep both files.
    const std::string stem = name + "-" + file_stamp_now();
    fs::path path = dir / (stem + ".dump");
    for (int n = 2; fs::exists(path, ec) && n < 100; ++n)
        path = dir / (stem + "-" + std::to_string(n) + ".dump");
    Result<std::size_t> kept = write_backup(data_dir, inst, name, path);
    if (!kept || *kept == 0) keep_nothing(path);
    if (!kept) {
        // A file that is not there yet has nothing to keep.
        if (kept.error() == name + ": no such record file") return {};
        return {1, "records load: " + name + " cannot be kept first: " + kept.error()};
    }
    if (*kept == 0) return {};
    Refusal asked =
        confirm("records load",
                name + " holds " + std::to_string(*kept) + " records; the load replaces them all.",
                p.has("--yes"));
    if (asked.status != 0) {
        keep_nothing(path);
        return asked;
    }
    std::fprintf(stderr, "quendril-board: the %zu records %s held are kept in %s\n", *kept,
                 name.c_str(), path.c_str());
    return {};
}

}  // namespace board::cli
