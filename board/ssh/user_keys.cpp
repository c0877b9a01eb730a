/*
 * Changes a user's stored SSH keys and audits the result; all the lines are parsed before the
 * table is touched, so a parse error leaves the old keys in place and records nothing.
 */
#include "ssh/user_keys.h"

#include "host/board.h"
#include "ssh/key_table.h"

namespace board::ssh {

Status set_user_keys(Board& board, const std::string& user_id, const std::string& key_lines,
                     bool clear) {
    std::vector<PublicKey> keys;
    if (!key_lines.empty()) {
        auto parsed = parse_authorized_keys(key_lines);
        if (!parsed) return failure("--ssh-key-file: " + parsed.error());
        keys = *parsed;
    }
    KeyTable table(board.store());
    const std::size_t before = table.count(user_id);
    if (clear) table.clear(user_id);
    table.add(user_id, keys);
    // Counted again from the table rather than worked out from the parsed lines, so the trail
    // shows what is really stored.
    const std::size_t after = table.count(user_id);
    board.audit().record_text("SSH keys", user_id + ": " + std::to_string(before) + " -> " +
                                              std::to_string(after) + " keys");
    return {};
}

}  // namespace board::ssh
