#include "records/durability.h"

#include "records/statement.h"

namespace board::records::detail {

void set_durability(sqlite3* db, const std::string& schema) {
    Statement journal(db, "PRAGMA " + schema + ".journal_mode = TRUNCATE");
    const std::string mode = journal.step() ? journal.text(0) : std::string();
    if (mode != "truncate") throw Error("journal mode is \"" + mode + "\", not truncate");

    exec(db, "PRAGMA " + schema + ".synchronous = FULL");
    Statement sync(db, "PRAGMA " + schema + ".synchronous");
    constexpr std::int64_t full = 2;
    if (!sync.step() || sync.int64(0) != full) throw Error("synchronous is not FULL");
}

}  // namespace board::records::detail
