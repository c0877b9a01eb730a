// Reads: stepping in physical order and key-0 look-ups.
#include "records/files.h"
#include "records/operation.h"
#include "records/record_bytes.h"

#include <limits>

namespace board::records {
namespace {

using detail::AttachedFile;

std::span<std::uint8_t> buffer_of(const RecordFileHandle& h, void* record) {
    return {static_cast<std::uint8_t*>(record), static_cast<std::size_t>(h.file->record_length)};
}

// Steps `h` from its position (or from the start) in physical order. While
// nothing moved the position or wrote the file, the walk statement stands
// right after the position and simply steps on.
bool walk(RecordFileHandle& h, void* record, bool from_start) {
    AttachedFile& f = *h.file;
    const bool stepping_on = !from_start && h.walk_live && h.walk_generation == f.generation;
    if (!stepping_on) {
        if (!from_start && !h.positioned) throw Error(f.name + ": no position to step on from");
        h.walk.reset();
        h.walk.bind(1, from_start ? std::numeric_limits<std::int64_t>::min() : h.position_id);
        h.walk_live = true;
        h.walk_generation = f.generation;
    }
    bool found = false;
    try {
        found = h.walk.step();
    } catch (...) {
        h.walk_live = false;
        throw;
    }
    if (!found) {
        h.walk.reset();
        h.walk_live = false;
        return false;
    }
    h.positioned = true;
    h.current = true;
    h.position_id = h.walk.int64(0);
    const auto data = h.walk.blob(1);
    detail::fill_record(buffer_of(h, record), data.data(), data.size());
    return true;
}

const detail::KeyRule& keyed_rule(const AttachedFile& f) {
    if (f.rule->kind == detail::KeyKind::None) throw Error(f.name + " has no key");
    return *f.rule;
}

}  // namespace

bool Store::step_first(RecordFile file, void* record) {
    detail::State& s = open_state();
    return detail::run_operation(s,
                                 [&] { return walk(detail::live_handle(s, file), record, true); });
}

bool Store::step_next(RecordFile file, void* record) {
    detail::State& s = open_state();
    return detail::run_operation(s,
                                 [&] { return walk(detail::live_handle(s, file), record, false); });
}

bool Store::contains_key(RecordFile file, std::string_view key) {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        AttachedFile& f = *detail::live_handle(s, file).file;
        const std::string stored = detail::lookup_key(keyed_rule(f), key);
        detail::ResetOnExit done(f.has_key);
        f.has_key.bind(1, stored);
        return f.has_key.step();
    });
}

bool Store::get_equal(RecordFile file, void* record, std::string_view key) {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        RecordFileHandle& h = detail::live_handle(s, file);
        AttachedFile& f = *h.file;
        const std::string stored = detail::lookup_key(keyed_rule(f), key);
        detail::ResetOnExit done(f.find_key);
        f.find_key.bind(1, stored);
        if (!f.find_key.step()) return false;
        // The walk stops here: reset, so no statement is left going (it would
        // keep the database locked through the commit).
        h.walk.reset();
        h.walk_live = false;
        h.positioned = true;
        h.current = true;
        h.position_id = f.find_key.int64(0);
        const auto data = f.find_key.blob(1);
        detail::fill_record(buffer_of(h, record), data.data(), data.size());
        return true;
    });
}

}  // namespace board::records
