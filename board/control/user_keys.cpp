/*
 * Replaces or extends a user's stored SSH keys: the lines are parsed first, then the table is
 * changed, and an audit entry records the key counts read on either side of the change.
 */
#include "control/user_keys.h"

#include "accounts/key_lines.h"
#include "accounts/ssh_keys.h"
#include "host/board.h"

namespace board::control {

Status set_user_keys(Board& board, const std::string& user_id, const std::string& key_lines,
                     bool clear) {
    std::vector<accounts::PublicKey> keys;
    if (!key_lines.empty()) {
        // Parsed before the table is touched, so a refused line leaves the stored keys alone even
        // with `clear`.
        auto read = accounts::read_key_lines(key_lines);
        if (!read) return failure("--ssh-key-file: " + read.error());
        keys = *read;
    }
    accounts::KeyTable table(board.store());
    const std::size_t before = table.count(user_id);
    if (clear) table.clear(user_id);
    table.add(user_id, keys);
    const std::size_t after = table.count(user_id);
    board.audit().record_text("SSH keys", user_id + ": " + std::to_string(before) + " -> " +
                                              std::to_string(after) + " keys");
    return {};
}

}  // namespace board::control
