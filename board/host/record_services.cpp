// The record-file services, on the board's record store. They act on the
// selected file, never throw, and report a failure as one diagnostic line and
// a zero (or null) result.
#include "host/host_services.h"
#include "host/services.h"
#include "records/diagnostics.h"
#include "records/store.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

namespace records = board::records;

// Runs `work`; any exception becomes a diagnostic naming `routine` and 0.
template <class Work> int guarded(const char* routine, Work&& work) {
    // The result is squeezed to 1 or 0, so a module can't tell a plain false from a failure: both
    // give 0, and only the failure leaves a diagnostic line. Work that can't be false returns true
    // just to fit this shape.
    try {
        return work() ? 1 : 0;
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string(routine) + ": " + error.what());
        return 0;
    }
}

records::Store& store_of(HostContext* h) {
    return h->host.store();
}

// Throws instead of returning null, so callers pass the handle straight on without a check. It
// must therefore run inside guarded or a try block of the service's own.
RecordFile selected(records::Store& store) {
    RecordFile file = store.selected_file();
    if (file == nullptr) {
        throw records::Error(store.brackets_balanced() ? "no record file is selected"
                                                       : "the selected record file is not open");
    }
    return file;
}

// Being noreturn, it can end a branch of a check that must otherwise yield a value. The text
// thrown here becomes the part of the diagnostic after the routine's name.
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
    // The null check has to come first, because building the view reads the bytes up to the
    // terminator. The view borrows the module's memory and owns nothing, so it holds only while
    // that buffer does.
    require_pointer(key, "key");
    if (key_number != 0) fail("key " + std::to_string(key_number) + " is not defined; only key 0");
    return static_cast<const char*>(key);
}

// Shared by the two look-ups by key; `routine` serves only to name the right service in the
// diagnostic. A look-up that finds nothing returns the store's false as 0, without a diagnostic.
int get_equal(records::Store& store, const char* routine, void* record, const void* key,
              int key_number, int mode) {
    return guarded(routine, [&] {
        require_pointer(record, "record buffer");
        require_mode(mode, GET_EQUAL, "GET_EQUAL");
        return store.get_equal(selected(store), record, key_text(key, key_number));
    });
}

}  // namespace

namespace board::services {

// Doesn't go through guarded, since it returns a handle and has one more duty on failure: telling
// the store as well as the log.
RecordFile open_file(HostContext* h, const char* name, int record_length) {
    try {
        require_pointer(name, "file name");
        return store_of(h).open_handle(name, record_length);
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string("open_file: ") + error.what());
        // A module's start must not go on without its files.
        store_of(h).note_open_failure(error.what());
        // The module sees only null here; the reason stays with the diagnostic and the store's
        // note.
        return nullptr;
    }
}

// A null handle, such as a failed open_file returns, is ignored without a diagnostic. Other
// failures are logged but don't reach the module, as guarded's result is dropped.
void close_file(HostContext* h, RecordFile file) {
    if (file == nullptr) return;
    guarded("close_file", [&] {
        store_of(h).close_handle(file);
        return true;
    });
}

// Selections are stacked: this pushes one and restore_file pops it, so the file selected before
// comes back. Each selection needs its restore, or later services act on the wrong file.
void select_file(HostContext* h, RecordFile file) {
    guarded("select_file", [&] {
        store_of(h).push_selection(file);
        return true;
    });
}

void restore_file(HostContext* h) {
    guarded("restore_file", [h] {
        store_of(h).pop_selection();
        return true;
    });
}

int step_record(HostContext* h, void* record, int mode) {
    return guarded("step_record", [&] {
        require_pointer(record, "record buffer");
        // STEP_FIRST is dealt with before the mode check, which then has just STEP_NEXT left to
        // accept.
        if (mode == STEP_FIRST) return store_of(h).step_first(selected(store_of(h)), record);
        require_mode(mode, STEP_NEXT, "STEP_FIRST or STEP_NEXT");
        return store_of(h).step_next(selected(store_of(h)), record);
    });
}

int insert_record(HostContext* h, const void* record) {
    return guarded("insert_record", [&] {
        require_pointer(record, "record");
        RecordFile file = selected(store_of(h));
        // A refused insert is turned into an error, so a duplicate key is logged with the file's
        // name. The module still gets just 0.
        if (!store_of(h).insert(file, record))
            fail(std::string(store_of(h).file_name(file)) +
                 " already holds a record with that key");
        return true;
    });
}

int update_record(HostContext* h, const void* record) {
    return guarded("update_record", [&] {
        require_pointer(record, "record");
        RecordFile file = selected(store_of(h));
        // False means the new contents carry a key that a different record holds; keeping the
        // record's own key is no clash.
        if (!store_of(h).update(file, record)) {
            fail(std::string(store_of(h).file_name(file)) +
                 " already holds another record with that key");
        }
        return true;
    });
}

int delete_record(HostContext* h) {
    return guarded("delete_record", [h] {
        // No key or buffer comes with the call: which record goes is the store's to decide from
        // the selected file.
        store_of(h).erase(selected(store_of(h)));
        return true;
    });
}

int key_exists(HostContext* h, const void* key, int key_number, int mode) {
    return guarded("key_exists", [&] {
        // The mode is checked before the selection and the key, so a wrong mode is what gets
        // reported when several things are wrong.
        require_mode(mode, KEY_EXISTS_EQUAL, "KEY_EXISTS_EQUAL");
        return store_of(h).contains_key(selected(store_of(h)), key_text(key, key_number));
    });
}

int get_record_equal(HostContext* h, void* record, const void* key, int key_number, int mode) {
    return get_equal(store_of(h), "get_record_equal", record, key, key_number, mode);
}

int find_record_equal(HostContext* h, void* record, const void* key, int key_number, int mode) {
    return get_equal(store_of(h), "find_record_equal", record, key, key_number, mode);
}

int replace_records(HostContext* h, const char* source) {
    return guarded("replace_records", [&] {
        require_pointer(source, "source file name");
        return store_of(h).replace_from(selected(store_of(h)), source);
    });
}

int64_t count_records(HostContext* h, void* record) {
    // Has its own try block because guarded would cut a count down to 0 or 1. Failure is -1, which
    // leaves 0 free to be a real count.
    try {
        require_pointer(record, "record buffer");
        return store_of(h).count_and_last(selected(store_of(h)), record);
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string("count_records: ") + error.what());
        return -1;
    }
}

int record_file_state(HostContext* h, const char* name, int record_length) {
    try {
        require_pointer(name, "file name");
        const std::optional<int> length = store_of(h).stored_record_length(name);
        if (!length) return RECORD_FILE_MISSING;
        // The length must match exactly: a file stored with 128-byte records and asked for with
        // 120 is unusable, though it exists.
        return *length == record_length ? RECORD_FILE_USABLE : RECORD_FILE_UNUSABLE;
    } catch (const std::exception& error) {
        // Not a record file, or a name the store refuses.
        records::detail::diagnose(std::string("record_file_state: ") + error.what());
        // Kept apart from missing, so a module doesn't take a file that can't be read for one that
        // isn't there.
        return RECORD_FILE_UNUSABLE;
    }
}

}  // namespace board::services
