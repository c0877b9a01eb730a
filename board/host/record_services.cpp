// The record-file services, on board::records. They act on the selected
// file, never throw, and report a failure as one diagnostic line and a zero
// (or null) result.
#include "host/board.h"
#include "host/services.h"
#include "records/diagnostics.h"
#include "records/store.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

namespace records = board::records;

// Runs `work`; any exception becomes a diagnostic naming `routine` and 0.
template <class Work> int guarded(const char* routine, Work&& work) {
    try {
        return work() ? 1 : 0;
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string(routine) + ": " + error.what());
        return 0;
    }
}

RecordFile selected() {
    RecordFile file = records::selected_file();
    if (file == nullptr) {
        throw records::Error(records::brackets_balanced() ? "no record file is selected"
                                                          : "the selected record file is not open");
    }
    return file;
}

[[noreturn]] void fail(const std::string& text) {
    throw records::Error(text);
}

// The checks build their texts only when they fail: step_record runs once per
// record of a walk.
void require_pointer(const void* pointer, const char* what) {
    if (pointer == nullptr) fail(std::string("no ") + what + " given");
}

void require_mode(int mode, int expected, const char* expected_name) {
    if (mode != expected) {
        fail("mode " + std::to_string(mode) + " is not supported (only " + expected_name + ", " +
             std::to_string(expected) + ")");
    }
}

// The key text of a key-0 look-up: up to its zero byte.
std::string_view key_text(const void* key, int key_number) {
    require_pointer(key, "key");
    if (key_number != 0) fail("key " + std::to_string(key_number) + " is not defined; only key 0");
    return static_cast<const char*>(key);
}

int get_equal(const char* routine, void* record, const void* key, int key_number, int mode) {
    return guarded(routine, [&] {
        require_pointer(record, "record buffer");
        require_mode(mode, GET_EQUAL, "GET_EQUAL");
        return records::get_equal(selected(), record, key_text(key, key_number));
    });
}

}  // namespace

namespace board::services {

RecordFile open_file(HostContext*, const char* name, int record_length) {
    try {
        require_pointer(name, "file name");
        return records::open_handle(name, record_length);
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string("open_file: ") + error.what());
        // A module's start must not go on without its files.
        records::note_open_failure(error.what());
        return nullptr;
    }
}

void close_file(HostContext*, RecordFile file) {
    if (file == nullptr) return;
    guarded("close_file", [&] {
        records::close_handle(file);
        return true;
    });
}

void select_file(HostContext*, RecordFile file) {
    guarded("select_file", [&] {
        records::push_selection(file);
        return true;
    });
}

void restore_file(HostContext*) {
    guarded("restore_file", [] {
        records::pop_selection();
        return true;
    });
}

int step_record(HostContext*, void* record, int mode) {
    return guarded("step_record", [&] {
        require_pointer(record, "record buffer");
        if (mode == STEP_FIRST) return records::step_first(selected(), record);
        require_mode(mode, STEP_NEXT, "STEP_FIRST or STEP_NEXT");
        return records::step_next(selected(), record);
    });
}

int insert_record(HostContext*, const void* record) {
    return guarded("insert_record", [&] {
        require_pointer(record, "record");
        RecordFile file = selected();
        if (!records::insert(file, record))
            fail(std::string(records::file_name(file)) + " already holds a record with that key");
        return true;
    });
}

int update_record(HostContext*, const void* record) {
    return guarded("update_record", [&] {
        require_pointer(record, "record");
        RecordFile file = selected();
        if (!records::update(file, record)) {
            fail(std::string(records::file_name(file)) +
                 " already holds another record with that key");
        }
        return true;
    });
}

int delete_record(HostContext*) {
    return guarded("delete_record", [] {
        records::erase(selected());
        return true;
    });
}

int key_exists(HostContext*, const void* key, int key_number, int mode) {
    return guarded("key_exists", [&] {
        require_mode(mode, KEY_EXISTS_EQUAL, "KEY_EXISTS_EQUAL");
        return records::contains_key(selected(), key_text(key, key_number));
    });
}

int get_record_equal(HostContext*, void* record, const void* key, int key_number, int mode) {
    return get_equal("get_record_equal", record, key, key_number, mode);
}

int find_record_equal(HostContext*, void* record, const void* key, int key_number, int mode) {
    return get_equal("find_record_equal", record, key, key_number, mode);
}

int replace_records(HostContext*, const char* source) {
    return guarded("replace_records", [&] {
        require_pointer(source, "source file name");
        return records::replace_from(selected(), source);
    });
}

}  // namespace board::services
