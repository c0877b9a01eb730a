/*
 * Stores users' public keys as rows of main.ssh_keys, using statements prepared afresh for each
 * operation on the store's connection. The public operations all begin with make_table(), which
 * asks the store for a transaction and creates the table when missing, so lookups also work on a
 * database that has no such table yet.
 */
#include "accounts/ssh_keys.h"

#include "records/statement.h"
#include "records/store.h"

namespace board::accounts {

using records::detail::ResetOnExit;
using records::detail::Statement;

// NOCASE on user_id also governs the primary key and the `user_id = ?1` tests below: "Ann" and
// "ANN" are one user, while type and key must match exactly.
void KeyTable::make_table() {
    store_.ensure_transaction();
    records::detail::exec(store_.connection(),
                          "CREATE TABLE IF NOT EXISTS main.ssh_keys(user_id TEXT NOT NULL "
                          "COLLATE NOCASE, type TEXT NOT NULL, key TEXT NOT NULL, "
                          "PRIMARY KEY(user_id, type, key))");
}

void KeyTable::add(const std::string& user_id, const std::vector<PublicKey>& keys) {
    make_table();
    // OR IGNORE skips a key the user already has, so adding the same list twice leaves one row for
    // each key.
    Statement insert(store_.connection(),
                     "INSERT OR IGNORE INTO main.ssh_keys(user_id, type, key) VALUES(?1, ?2, ?3)");
    for (const auto& k : keys) {
        ResetOnExit done(insert);
        insert.bind_text(1, user_id);
        insert.bind_text(2, k.type);
        insert.bind_text(3, k.base64);
        insert.step();
    }
}

void KeyTable::clear(const std::string& user_id) {
    make_table();
    Statement remove(store_.connection(), "DELETE FROM main.ssh_keys WHERE user_id = ?1");
    remove.bind_text(1, user_id);
    remove.step();
}

bool KeyTable::holds(const std::string& user_id, const PublicKey& key) {
    make_table();
    Statement find(store_.connection(),
                   "SELECT 1 FROM main.ssh_keys WHERE user_id = ?1 AND type = ?2 AND key = ?3");
    find.bind_text(1, user_id);
    find.bind_text(2, key.type);
    find.bind_text(3, key.base64);
    return find.step();
}

std::size_t KeyTable::count(const std::string& user_id) {
    make_table();
    Statement find(store_.connection(), "SELECT count(*) FROM main.ssh_keys WHERE user_id = ?1");
    find.bind_text(1, user_id);
    return find.step() ? static_cast<std::size_t>(find.int64(0)) : 0;
}

}  // namespace board::accounts
