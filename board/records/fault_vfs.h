// A SQLite VFS over the default one that fails one chosen file operation: the
// Nth write, sync, truncate or delete counted from the moment it is armed. It
// shows how the board behaves when the disk fails under a call: tests arm it
// through this interface, and the board's program arms it at open_database
// from QUENDRIL_FAIL_WRITE, QUENDRIL_FAIL_SYNC, QUENDRIL_FAIL_TRUNCATE or
// QUENDRIL_FAIL_DELETE (=N, counted from the opening of the database).
//
// The failed operation does nothing and returns SQLITE_IOERR_WRITE, _FSYNC,
// _TRUNCATE or _DELETE, with the line "records: fault injected: sync 3" (say)
// on standard error; every other operation passes through unchanged. Tests
// may ask instead for the process to be killed (SIGKILL) right before the
// operation: a crash at an exactly chosen point of a commit, or have a
// folder's file system be full.
#pragma once

#include <cstdint>
#include <filesystem>

namespace board::records::fault_vfs {

enum class Operation { Write, Sync, Truncate, Delete };
enum class Effect { Fail, Crash };

// Registers the shim with SQLite (once; it does not become the default VFS).
// Databases opened afterwards by open_database go through it.
void install();
bool installed();

// Fails the `nth` operation of kind `op` from now on (1: the next one), or
// crashes there; 0 only counts. Either way the counts start again from zero.
void arm(Operation op, std::uint64_t nth, Effect effect = Effect::Fail);
// Operations of kind `op` seen since the last arm.
std::uint64_t seen(Operation op);
// The armed failure has happened.
bool fired();

// A full disk: from now on every write to a file opened afterwards under
// `dir` (the shim's files: the board's database, a backup's copy) fails with
// SQLITE_FULL, as on a file system with no space left; an empty path frees
// it again. Independent of what is armed.
void fill(const std::filesystem::path& dir);

// For open_database: arms the shim from the environment the first time a
// variable above is set (a value that is not a positive number throws
// records::Error), and names the VFS to open with; null for SQLite's default.
const char* vfs_for_open();

}  // namespace board::records::fault_vfs
