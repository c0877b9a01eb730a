/*
 * Forwards SQLite's file calls to its default VFS and makes chosen ones fail on the way. Writes,
 * syncs, truncates and deletes pass through one counter, which compares the running count with
 * what was armed. A full folder works separately: the name is checked when a file is opened, and
 * the answer stays with that file. The real VFS has to be found before the forwarding tables are
 * filled and registered, since the functions in them call through it.
 */
#include "records/fault_vfs.h"

#include "records/diagnostics.h"
#include "records/store.h"

#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <utility>

namespace board::records::fault_vfs {
namespace {

constexpr const char* shim_name = "quendril-fault";

// Process-wide by nature: SQLite keeps its VFS list for the whole process, so
// the shim, its counts and what is armed belong to the process, not to a Store.

std::array<std::atomic<std::uint64_t>, 4> counts{};
// Holds an Operation as an int; -1 equals none of them, so nothing fails while it stands.
std::atomic<int> armed_operation{-1};
std::atomic<std::uint64_t> armed_nth{0};
std::atomic<bool> has_fired{false};
std::atomic<bool> crash{false};

// Null until install succeeds, so it also serves as the installed flag.
sqlite3_vfs* real = nullptr;  // the VFS underneath: SQLite's default
// SQLite keeps the pointer it is given at registration, so this object and its name must live as
// long as the process.
sqlite3_vfs shim{};
sqlite3_io_methods shim_methods{};

// The folder whose file system is full (fill), or empty.
std::mutex full_mutex;
// Absolute, normalized and without a trailing slash, as fill leaves it; read and written under
// full_mutex.
std::string full_dir;

// A file of the shim: its own header, then the real VFS's file.
struct ShimFile {
    // Must stay the first member: SQLite holds a pointer to it, and the methods cast that pointer
    // back to ShimFile.
    sqlite3_file base;
    // Points into the same block SQLite allocated, right behind this struct, so it is not freed on
    // its own.
    sqlite3_file* inner;
    bool on_full_disk;  // opened under the full folder
};

// Compares whole path components, not just a prefix. With "/data/a" full, "/data/a/board.db"
// matches, but "/data/ab/board.db" does not, because its character 7 is "b" and not a slash.
// SQLite passes a null name for temporary files, which count as outside.
bool under_full_dir(const char* name) {
    if (name == nullptr) return false;
    const std::lock_guard lock(full_mutex);
    if (full_dir.empty()) return false;
    const std::string_view path(name);
    return path.size() > full_dir.size() && path.compare(0, full_dir.size(), full_dir) == 0 &&
           path[full_dir.size()] == '/';
}

sqlite3_file* inner(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->inner;
}

const sqlite3_io_methods& methods(sqlite3_file* f) {
    return *inner(f)->pMethods;
}

// Indexed by Operation, so the order has to follow the enum.
constexpr const char* operation_names[] = {"write", "sync", "truncate", "delete"};

// Counts the operation; true when it is the one to fail, which is said on
// standard error so that a test of the program knows the fault was reached.
bool fails(Operation op) {
    const auto index = static_cast<std::size_t>(op);
    // The atomic increment gives each operation its own number, so only one can match. After
    // arm(Sync, 3), syncs 1 and 2 pass, the third fails, and the fourth passes again because the
    // count has moved on.
    const std::uint64_t n = ++counts[index];
    if (armed_operation.load() != static_cast<int>(op) || n != armed_nth.load()) return false;
    has_fired = true;
    // Written before the signal is raised, since SIGKILL leaves no chance to report anything
    // afterwards.
    detail::diagnose(std::string("fault injected: ") + (crash ? "crash before " : "") +
                     operation_names[index] + " " + std::to_string(n));
    if (crash) std::raise(SIGKILL);
    return true;
}

void set_io_methods() {
    sqlite3_io_methods& m = shim_methods;
    // Version 3 promises shared memory and mapping methods whatever the real file offers, so those
    // below check the real file's version themselves.
    m.iVersion = 3;
    m.xClose = [](sqlite3_file* f) { return methods(f).xClose(inner(f)); };
    m.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
        return methods(f).xRead(inner(f), buffer, amount, offset);
    };
    m.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
        // Counted before the full folder is looked at, so a write refused for a full disk still
        // takes a number.
        if (fails(Operation::Write)) return SQLITE_IOERR_WRITE;
        if (reinterpret_cast<ShimFile*>(f)->on_full_disk) {
            detail::diagnose("fault injected: write on a full disk");
            return SQLITE_FULL;
        }
        return methods(f).xWrite(inner(f), buffer, amount, offset);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        if (fails(Operation::Truncate)) return SQLITE_IOERR_TRUNCATE;
        return methods(f).xTruncate(inner(f), size);
    };
    m.xSync = [](sqlite3_file* f, int flags) {
        if (fails(Operation::Sync)) return SQLITE_IOERR_FSYNC;
        return methods(f).xSync(inner(f), flags);
    };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return methods(f).xFileSize(inner(f), size);
    };
    m.xLock = [](sqlite3_file* f, int level) { return methods(f).xLock(inner(f), level); };
    m.xUnlock = [](sqlite3_file* f, int level) { return methods(f).xUnlock(inner(f), level); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return methods(f).xCheckReservedLock(inner(f), out);
    };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return methods(f).xFileControl(inner(f), op, arg);
    };
    m.xSectorSize = [](sqlite3_file* f) { return methods(f).xSectorSize(inner(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) {
        return methods(f).xDeviceCharacteristics(inner(f));
    };
    // Shared memory and memory mapping are passed on where the real file has them.
    m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
        // A version 1 method table ends before the shared memory entries, so they must not be read
        // from it.
        if (methods(f).iVersion < 2) return SQLITE_IOERR_SHMMAP;
        return methods(f).xShmMap(inner(f), region, size, extend, p);
    };
    m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        if (methods(f).iVersion < 2) return SQLITE_IOERR_SHMLOCK;
        return methods(f).xShmLock(inner(f), offset, n, flags);
    };
    m.xShmBarrier = [](sqlite3_file* f) {
        if (methods(f).iVersion >= 2) methods(f).xShmBarrier(inner(f));
    };
    m.xShmUnmap = [](sqlite3_file* f, int delete_flag) {
        // Nothing can have been mapped through such a file, so there is nothing to undo.
        if (methods(f).iVersion < 2) return SQLITE_OK;
        return methods(f).xShmUnmap(inner(f), delete_flag);
    };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** p) {
        *p = nullptr;
        // Success with a null pointer tells SQLite to use xRead instead of a mapping.
        if (methods(f).iVersion < 3) return SQLITE_OK;
        return methods(f).xFetch(inner(f), offset, amount, p);
    };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
        if (methods(f).iVersion < 3) return SQLITE_OK;
        return methods(f).xUnfetch(inner(f), offset, p);
    };
}

void set_vfs() {
    sqlite3_vfs& v = shim;
    v.iVersion = 2;
    // SQLite allocates this many bytes for each file it opens: room for the shim's header and the
    // real file behind it.
    v.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = shim_name;
    v.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<ShimFile*>(f);
        file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
        // Looked up only here, so a file opened before fill was called goes on writing.
        file->on_full_disk = under_full_dir(name);
        const int rc = real->xOpen(real, name, file->inner, flags, out);
        // SQLite closes a file whose methods are set, even after a failed open.
        file->base.pMethods = file->inner->pMethods != nullptr ? &shim_methods : nullptr;
        return rc;
    };
    v.xDelete = [](sqlite3_vfs*, const char* name, int sync_dir) {
        if (fails(Operation::Delete)) return SQLITE_IOERR_DELETE;
        return real->xDelete(real, name, sync_dir);
    };
    v.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return real->xAccess(real, name, flags, out);
    };
    v.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
        return real->xFullPathname(real, name, size, out);
    };
    v.xDlOpen = [](sqlite3_vfs*, const char* name) { return real->xDlOpen(real, name); };
    v.xDlError = [](sqlite3_vfs*, int size, char* out) { real->xDlError(real, size, out); };
    v.xDlSym = [](sqlite3_vfs*, void* handle, const char* symbol) {
        return real->xDlSym(real, handle, symbol);
    };
    v.xDlClose = [](sqlite3_vfs*, void* handle) { real->xDlClose(real, handle); };
    v.xRandomness = [](sqlite3_vfs*, int size, char* out) {
        return real->xRandomness(real, size, out);
    };
    v.xSleep = [](sqlite3_vfs*, int micros) { return real->xSleep(real, micros); };
    v.xCurrentTime = [](sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); };
    v.xGetLastError = [](sqlite3_vfs*, int size, char* out) {
        return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
    };
    v.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) {
        // A version 1 VFS has no integer clock; its time in days is turned into milliseconds
        // instead. The Unix epoch, Julian day 2440587.5, becomes 210866760000000.
        if (real->iVersion >= 2 && real->xCurrentTimeInt64)
            return real->xCurrentTimeInt64(real, out);
        double days = 0;
        const int rc = real->xCurrentTime(real, &days);
        *out = static_cast<sqlite3_int64>(days * 86400000.0);
        return rc;
    };
}

// The value of an arming variable: a positive number of operations.
std::uint64_t parse_count(const char* variable, const char* text) {
    std::uint64_t n = 0;
    const char* end = text + std::strlen(text);
    const auto [p, ec] = std::from_chars(text, end, n);
    // The whole text must be digits: "3x" stops at the x, an empty text or "-1" does not parse,
    // and a number too large for 64 bits is out of range.
    if (ec != std::errc() || p != end || n == 0)
        throw Error(std::string(variable) + "=\"" + text + "\" is not a positive number");
    return n;
}

}  // namespace

void install() {
    if (real != nullptr) return;
    if (sqlite3_initialize() != SQLITE_OK) throw Error("SQLite cannot be initialized");
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (base == nullptr) throw Error("SQLite has no default VFS");
    // Set before set_vfs, which reads sizes from it, and cleared again if registration fails, so
    // that a later install can retry.
    real = base;
    set_io_methods();
    set_vfs();
    if (sqlite3_vfs_register(&shim, 0) != SQLITE_OK) {
        real = nullptr;
        throw Error("the fault VFS cannot be registered");
    }
}

bool installed() {
    return real != nullptr;
}

// Replaces whatever was armed before and clears the counts of all four kinds, not only that of
// `op`.
void arm(Operation op, std::uint64_t nth, Effect effect) {
    armed_operation = nth == 0 ? -1 : static_cast<int>(op);
    armed_nth = nth;
    crash = effect == Effect::Crash;
    has_fired = false;
    for (auto& c : counts)
        c = 0;
}

// Includes the operation that failed, as it is counted before it is refused.
std::uint64_t seen(Operation op) {
    return counts[static_cast<std::size_t>(op)].load();
}

bool fired() {
    return has_fired.load();
}

void fill(const std::filesystem::path& dir) {
    const std::lock_guard lock(full_mutex);
    // Made absolute because the name SQLite opens is a full path and the two are compared as text.
    full_dir =
        dir.empty() ? std::string() : std::filesystem::absolute(dir).lexically_normal().string();
    // Normalizing keeps a trailing slash, which would defeat the comparison; a lone "/" is left as
    // it is.
    while (full_dir.size() > 1 && full_dir.back() == '/')
        full_dir.pop_back();
}

const char* vfs_for_open() {
    static bool environment_read = false;
    if (!environment_read) {
        static constexpr std::pair<const char*, Operation> variables[] = {
            {"QUENDRIL_FAIL_WRITE", Operation::Write},
            {"QUENDRIL_FAIL_SYNC", Operation::Sync},
            {"QUENDRIL_FAIL_TRUNCATE", Operation::Truncate},
            {"QUENDRIL_FAIL_DELETE", Operation::Delete},
        };
        for (const auto& [variable, op] : variables) {
            const char* value = std::getenv(variable);
            if (value == nullptr) continue;
            const std::uint64_t nth = parse_count(variable, value);
            install();
            arm(op, nth);
            // Only one fault can be armed, so the first variable set in table order wins: with
            // both write and sync given, sync is ignored.
            break;
        }
        // Reached only when no value was refused; after a throw the next call reads the
        // environment again.
        environment_read = true;
    }
    return installed() ? shim_name : nullptr;
}

}  // namespace board::records::fault_vfs
