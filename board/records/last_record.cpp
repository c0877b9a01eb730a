// The id of a record file's last record.
#include "records/files.h"
#include "records/operation.h"

namespace board::records {

using detail::AttachedFile;
using detail::Statement;

std::int64_t Store::last_record_id(RecordFile file) {
    detail::State& s = open_state();
    return detail::run_operation(s, [&] {
        const AttachedFile& f = *detail::live_handle(s, file).file;
        Statement last(s.db, "SELECT coalesce(max(id), 0) FROM " + f.table);
        last.step();
        return last.int64(0);
    });
}

}  // namespace board::records
