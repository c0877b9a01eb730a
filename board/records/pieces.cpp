// Reading a record file in bounded pieces, by record id.
#include "records/files.h"
#include "records/operation.h"
#include "records/record_bytes.h"

namespace board::records {

using detail::AttachedFile;
using detail::Statement;

// Gives 0 for an empty file. Taken once and passed to read_piece as last_id, it keeps records
// appended between pieces out of the reading.
std::int64_t Store::last_record_id(RecordFile file) {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        const AttachedFile& f = *detail::live_handle(s, file).file;
        Statement last(s.db, "SELECT coalesce(max(id), 0) FROM " + f.table);
        last.step();
        return last.int64(0);
    });
}

// Appends up to `count` records to `out` and returns the last id read, to be passed as the next
// after_id. With ids 1, 2, 5, 9, last_id 9 and count 2, the calls return 2, then 9, then 9 again
// with nothing appended. Gaps in the ids do not shorten a piece, since LIMIT counts rows.
std::int64_t Store::read_piece(RecordFile file, std::int64_t after_id, std::int64_t last_id,
                               std::size_t count, std::vector<Record>& out) {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        const AttachedFile& f = *detail::live_handle(s, file).file;
        Statement rows(s.db, "SELECT id, data FROM " + f.table +
                                 " WHERE id > ?1 AND id <= ?2 ORDER BY id LIMIT ?3");
        rows.bind(1, after_id);
        rows.bind(2, last_id);
        rows.bind(3, static_cast<std::int64_t>(count));
        // With no row left, after_id itself goes back to the caller.
        std::int64_t read_up_to = after_id;
        while (rows.step()) {
            Record& record = out.emplace_back(static_cast<std::size_t>(f.record_length));
            const auto data = rows.blob(1);
            detail::fill_record(record, data.data(), data.size());
            read_up_to = rows.int64(0);
        }
        return read_up_to;
    });
}

}  // namespace board::records
