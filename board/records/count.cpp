// Counting a record file and reading its last record, without a walk.
#include "records/files.h"
#include "records/operation.h"
#include "records/record_bytes.h"

namespace board::records {

using detail::AttachedFile;
using detail::Statement;

std::int64_t Store::count_and_last(RecordFile file, void* record) {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        RecordFileHandle& h = detail::live_handle(s, file);
        const AttachedFile& f = *h.file;
        // count(*) reads the small key index, not the records.
        Statement count(s.db, "SELECT count(*) FROM " + f.table);
        count.step();
        const std::int64_t records = count.int64(0);
        // A walk from the start leaves no walk going, whatever it found. Reset
        // even when not live: a key look-up stops using the walk without
        // resetting it, and a statement left going keeps the files locked.
        h.walk.reset();
        h.walk_live = false;
        if (records == 0) return records;
        Statement last(s.db, "SELECT id, data FROM " + f.table + " ORDER BY id DESC LIMIT 1");
        if (!last.step()) throw Error(f.name + ": its last record vanished while counting");
        h.positioned = true;
        h.current = true;
        h.position_id = last.int64(0);
        const auto data = last.blob(1);
        detail::fill_record(
            {static_cast<std::uint8_t*>(record), static_cast<std::size_t>(f.record_length)},
            data.data(), data.size());
        return records;
    });
}

}  // namespace board::records
