// The record service's state: the connection, the files in use, the
// handles, the selection stack and the call in progress.
#pragma once

#include "records/key_rules.h"
#include "records/statement.h"
#include "records/store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace board::records::detail {

// A record file in use, shared by its handles: a table of the main database,
// or a file of its own attached to the connection.
struct AttachedFile {
    std::string name;   // the record file's name
    std::string alias;  // schema name it is attached under; empty for a table
    std::string table;  // its record table, qualified and quoted for SQL
    int record_length = 0;
    const KeyRule* rule = nullptr;
    int handles = 0;  // open handles on the file
    // Bumped by every write to the file; a handle's walk that started under
    // an older generation seeks again instead of stepping on.
    std::uint64_t generation = 0;
    // Statements the handles share, prepared when the file is opened.
    Statement find_key;       // ?1 key: first (id, data) in physical order
    Statement has_key;        // ?1 key: a row when some record has it
    Statement has_other_key;  // ?1 key, ?2 id: a row when another record has it
    Statement insert;         // ?1 key, ?2 data
    Statement update;         // ?1 id, ?2 key, ?3 data
    Statement erase;          // ?1 id: returns the deleted data
};

struct State {
    sqlite3* db = nullptr;
    std::filesystem::path dir;
    bool in_call = false;
    bool transaction_open = false;  // the call's (or an operation's) BEGIN was issued
    bool wrote_unflushed = false;   // a write was committed since the last flush asked for
    std::string call_failure;       // the first storage error of the call
    std::string open_failure;       // why a module's last open_file failed
    int operation_depth = 0;
    std::map<std::string, std::unique_ptr<AttachedFile>, std::less<>> files;
    std::unordered_map<const RecordFileHandle*, std::unique_ptr<RecordFileHandle>> handles;
    // The handle found last, so a walk does not search `handles` at every step.
    RecordFileHandle* last_handle = nullptr;
    std::vector<RecordFileHandle*> selection;  // select_file stack; null: a closed handle
    WriteHook write_hook;
    unsigned next_alias = 1;
};

}  // namespace board::records::detail

// An open handle: a file and a position of its own.
struct RecordFileHandle {
    board::records::detail::AttachedFile* file = nullptr;
    bool positioned = false;  // position_id is set
    bool current = false;     // the record at the position was read or written and is there
    std::int64_t position_id = 0;
    board::records::detail::Statement walk;  // ?1 id: (id, data) after it in physical order
    bool walk_live = false;                  // `walk` is stepping right after the position
    std::uint64_t walk_generation = 0;
};
