/*
 * Carries out the sysop's commands on a board and gathers the outcome as an exit status, text for
 * standard output and text for standard error. run_command picks the handler by the first word; a
 * null LiveBoard means that no server is running, which decides whether commands such as reload,
 * who and broadcast can work. Board data is read and changed inside transactions, and commands
 * that change accounts or records also write an audit entry. A record dump returns before its text
 * has been read: drain, or another reader of the pieces, must finish it before the status is
 * final.
 */
#include "control/commands.h"

#include "control/audit_command.h"
#include "control/backup.h"
#include "control/dump_check.h"
#include "control/record_dump.h"
#include "control/sysop_audit.h"
#include "control/user_keys.h"
#include "control/user_list.h"

#include "accounts/account_layout.h"
#include "accounts/keys.h"
#include "accounts/user_ids.h"
#include "core/exit_status.h"
#include "core/log_line.h"
#include "host/board.h"
#include "records/record_files.h"
#include "records/store.h"

#include <sstream>

#include <charconv>
#include <ctime>
#include <optional>

namespace board::control {

namespace {

// `why` comes without a line end; it is added here.
CommandResult fail(const std::string& why, int status = EXIT_FAILED) {
    return {status, "", why + "\n"};
}

// An option that was not given stays unset, which keeps "leave as it is" apart from a value of 0
// or an empty text.
struct UserOptions {
    std::optional<int64_t> credits;
    std::optional<int64_t> days;
    std::optional<std::string> keys;
    std::optional<std::string> password_hash;
    std::optional<std::string> ssh_keys;  // "TYPE BASE64" lines
    bool ssh_keys_clear = false;
};

// Needs a copy of the record taken before the change, or there would be nothing to compare.
void audit_user_set(Board& board, const AccountRecord& before, const AccountRecord& after) {
    const std::string changes = account_changes(before, after);
    board.audit().record_text("User changed", accounts::user_id(after) + ": " +
                                                  (changes.empty() ? "nothing changed" : changes));
}

// The whole text must be the number: "12x" stops before its end and is refused, as are an empty
// text, a leading plus sign and a value too large for 64 bits. `out` may have been changed even
// when the answer is false.
bool parse_number(const std::string& s, int64_t low, int64_t high, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= low && out <= high;
}

// Parses the options after `user add|set USERID`; empty text when fine.
std::string parse_user_options(const std::vector<std::string>& a, std::size_t from,
                               UserOptions& o) {
    for (std::size_t i = from; i < a.size(); ++i) {
        const std::string& opt = a[i];
        // Handled before the check for a following value, because this option takes none.
        if (opt == "--ssh-keys-clear") {
            o.ssh_keys_clear = true;
            continue;
        }
        if (i + 1 >= a.size()) return opt + " needs a value";
        // Moves past the value so that the loop's own step lands on the next option. An option
        // given twice keeps its last value.
        const std::string& v = a[++i];
        int64_t n = 0;
        if (opt == "--credits") {
            if (!parse_number(v, 0, INT64_MAX, n)) return "--credits takes a number of 0 or more";
            o.credits = n;
        } else if (opt == "--days") {
            // The upper bound is what a uint16_t holds; apply narrows the number to that type,
            // where 65536 would turn into 0.
            if (!parse_number(v, 0, 65535, n)) return "--days takes a number from 0 to 65535";
            o.days = n;
        } else if (opt == "--keys") {
            auto keys = accounts::split_keys(v);
            for (const auto& k : keys)
                if (!accounts::valid_key_name(k)) return "not a key name: " + k;
            const std::string joined = accounts::join_keys(keys);
            // The joined text must be shorter than KEYS_SIZE; one of exactly that length is
            // refused too.
            if (joined.size() >= accounts::KEYS_SIZE) return "too many keys";
            o.keys = joined;
        } else if (opt == "--password-hash") {
            o.password_hash = v;
        } else if (opt == "--ssh-keys") {
            o.ssh_keys = v;
        } else {
            return "unknown option " + opt;
        }
    }
    return {};
}

// Touches only the fields whose option was given. SSH keys are not part of this record; `user set`
// stores them in a separate step.
void apply(AccountRecord& a, const UserOptions& o) {
    if (o.credits) accounts::set_credits(a, *o.credits);
    if (o.days) a.days = static_cast<uint16_t>(*o.days);
    if (o.keys) accounts::set_keys(a, *o.keys);
    if (o.password_hash) accounts::set_password_hash(a, *o.password_hash);
}

CommandResult user_command(Board& board, const std::vector<std::string>& a) {
    if (a.size() < 3) return fail("usage: user add|show|set|delete USERID [options]", EXIT_USAGE);
    const std::string& verb = a[1];
    const std::string& id = a[2];
    if (verb == "show") {
        std::optional<AccountRecord> acc;
        board.transaction([&] { acc = board.accounts().find(id); });
        if (!acc) return fail("no user " + id);
        return {0,
                "credits " + std::to_string(accounts::credits(*acc)) + "\ndays " +
                    std::to_string(acc->days) + "\nkeys " + accounts::keys(*acc) + "\n",
                ""};
    }
    if (verb == "delete") {
        if (a.size() != 3) return fail("usage: user delete USERID", EXIT_USAGE);
        // The record is fetched before the deletion, since the audit entry lists what the account
        // held and it can't be looked up afterwards.
        std::optional<AccountRecord> gone;
        board.transaction([&] { gone = board.accounts().find(id); });
        if (Status deleted = board.delete_account(id); !deleted) return fail(deleted.error());
        if (gone)
            board.transaction([&] {
                board.audit().record_text("User deleted", accounts::user_id(*gone) + ": had " +
                                                              account_fields(*gone));
            });
        return {};
    }
    UserOptions o;
    if (std::string why = parse_user_options(a, 3, o); !why.empty()) return fail(why, EXIT_USAGE);
    if (verb == "add") {
        if (std::string why = accounts::check_user_id(id); !why.empty()) return fail(why);
        bool added = false;
        board.transaction([&] {
            AccountRecord acc = accounts::make_account(
                id, 0, 0, "USER", static_cast<uint32_t>(board.clock().wall_now()));
            // The options go over the new account's starting values, so those not given keep the
            // defaults.
            apply(acc, o);
            // A refused insert leaves `added` false, which skips the audit entry and becomes the
            // "exists already" answer below.
            added = board.accounts().insert(acc);
            if (added)
                board.audit().record_text("User added",
                                          id + " added by the sysop: " + account_fields(acc));
        });
        if (!added) return fail("user " + id + " exists already");
        return {};
    }
    if (verb == "set") {
        bool found = false;
        board.transaction([&] {
            // An on-line caller's live record is the one that counts.
            if (channels::Channel* c = board.channel_of_user(id.c_str())) {
                // A copy, as apply edits the live record in place and the audit entry needs the
                // old values.
                const AccountRecord before = c->account;
                apply(c->account, o);
                audit_user_set(board, before, c->account);
                board.accounts().update(c->account);
                // Keeps the channel's snapshot equal to the record just stored.
                c->account_snapshot = c->account;
                found = true;
                return;
            }
            auto acc = board.accounts().find(id);
            if (!acc) return;
            const AccountRecord before = *acc;
            apply(*acc, o);
            // For a user who is not on line the store's own answer decides: without a successful
            // update there is no audit entry and the command reports no such user.
            found = board.accounts().update(*acc);
            if (found) audit_user_set(board, before, *acc);
        });
        if (!found) return fail("no user " + id);
        // Reached only when the user was found above. A failure here becomes the command's
        // failure.
        if (o.ssh_keys || o.ssh_keys_clear) {
            Status keys_set;
            board.transaction([&] {
                const auto acc = board.accounts().find(id);
                // Prefers the user ID as the account spells it to the one typed.
                keys_set = set_user_keys(board, acc ? accounts::user_id(*acc) : id,
                                         o.ssh_keys.value_or(""), o.ssh_keys_clear);
            });
            if (!keys_set) return fail(keys_set.error());
        }
        return {};
    }
    return fail("unknown user command " + verb, EXIT_USAGE);
}

CommandResult records_command(Board& board, const std::vector<std::string>& a, bool live,
                              const std::string& input) {
    records::Store& store = board.store();
    // Tested before the usage check, so with a server running even an incomplete `records load`
    // gets this answer.
    if (live && a.size() > 1 && a[1] == "load")
        return {1, "", "records load works only while no server serves the directory\n"};
    if (a.size() == 2 && a[1] == "list") {
        std::string names;
        for (const std::string& known : records::record_file_names())
            names += known + "\n";
        return {0, names, ""};
    }
    if (a.size() != 3 || (a[1] != "dump" && a[1] != "load"))
        return {2, "", "usage: records list | records dump FILE | records load FILE\n"};
    const std::string& name = a[2];
    try {
        if (a[1] == "dump") {
            CommandResult r;
            // Only prepares the dump; its records are read later, piece by piece, through `more`.
            // It is given the data directory and not the open store.
            r.more = std::make_unique<RecordDump>(store.data_directory(), name);
            return r;
        }
        if (std::string why = refuse_file_name(name); !why.empty()) return fail(why, EXIT_USAGE);
        if (std::string why = refuse_dump(name, input); !why.empty()) return fail(why);
        std::vector<records::Record> recs;
        // An existing file's stored length binds the input. For a new file the first record sets
        // it: after "0a0b" the length is 2, and a later line "0a" of 1 byte is refused.
        std::optional<int> length = store.stored_record_length(name);
        std::string line;
        std::istringstream in(input);
        // Blank lines are skipped but still counted, so the number in a message matches the line
        // of the input.
        for (int number = 1; std::getline(in, line); ++number) {
            // Accepts input whose lines end in CR LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::string bytes;
            if (!from_hex(line, bytes))
                return {1, "",
                        "standard input:" + std::to_string(number) + ": not lower-case hex\n"};
            if (!length) length = static_cast<int>(bytes.size());
            if (static_cast<int>(bytes.size()) != *length)
                return {1, "",
                        "standard input:" + std::to_string(number) + ": a record of " +
                            std::to_string(bytes.size()) + " bytes, the file's are " +
                            std::to_string(*length) + "\n"};
            recs.emplace_back(bytes.begin(), bytes.end());
        }
        // Input without records is accepted here for a file that exists, as its length is known; a
        // new file would have none.
        if (!length) return {1, "", name + ": no records and no such file\n"};
        // Reached only after every line has been decoded and measured, so a bad line returns
        // before the records are replaced.
        store.replace_all(name, *length, recs);
        board.transaction([&] {
            board.audit().record_text("Records loaded", name + ": " + std::to_string(recs.size()) +
                                                            " records of " +
                                                            std::to_string(*length) + " bytes");
        });
        return {};
    } catch (const records::Error& e) {
        return {1, "", std::string(e.what()) + "\n"};
    }
}

}  // namespace

CommandResult run_command(Board& board, LiveBoard* live, const std::vector<std::string>& a,
                          const std::string& input) {
    if (a.empty()) return fail("no command", EXIT_USAGE);
    // Must come before the general user command, which demands a user ID and would answer a plain
    // `user list` with its usage text.
    if (a[0] == "user" && a.size() > 1 && a[1] == "list") return user_list(board, a);
    if (a[0] == "user") return user_command(board, a);
    if (a[0] == "audit") return audit_command(board, a);
    if (a[0] == "records") return records_command(board, a, live != nullptr, input);
    if (a[0] == "cleanup") {
        // The audit entry and the log line are written before the cleanup starts, so they precede
        // anything it records itself.
        board.transaction(
            [&] { board.audit().record_text("Daily cleanup", "on demand by the sysop"); });
        log_watched("daily cleanup: on demand by the sysop");
        board.daily_cleanup();
        return {};
    }
    if (a[0] == "backup") return backup_command(board, a);
    if (a[0] == "restore")  // carried out on the files, never by a server
        return fail(
            "a server serves this directory: stop it before a restore (nothing was changed)");
    if (a[0] == "reload") {
        if (a.size() != 1) return fail("usage: reload", EXIT_USAGE);
        if (live == nullptr) return fail("no server is running: nothing to reload");
        return live->reload();
    }
    if (a[0] == "who") {
        // Asking is no fault: without a server nobody is on line, and it says so.
        if (live == nullptr) return {0, "no server is running: nobody is on line\n", ""};
        return {0, live->who(), ""};
    }
    if (a[0] == "broadcast") {
        if (a.size() < 2) return fail("usage: broadcast TEXT", EXIT_USAGE);
        if (live == nullptr) return fail("no server is running: nobody to tell");
        std::string text;
        // Joins the words with single spaces: {"broadcast", "Back", "at", "noon"} sends "Back at
        // noon".
        for (std::size_t i = 1; i < a.size(); ++i)
            text += (i > 1 ? " " : "") + a[i];
        live->broadcast(text);
        board.transaction([&] { board.audit().record_text("Broadcast", text); });
        return {};
    }
    return fail("unknown command " + a[0], EXIT_USAGE);
}

// Does nothing for a command without pieces, so it can be called on any result.
void drain(CommandResult& r, const std::function<void(std::string_view)>& write) {
    if (!r.more) return;
    std::string piece;
    for (;;) {
        // next appends to its argument, so without this each piece would be written again with the
        // following one.
        piece.clear();
        Result<bool> more = r.more->next(piece);
        // Written before the result is examined, so text that came with the last piece or with a
        // failure still goes out.
        if (!piece.empty()) write(piece);
        if (!more) {
            r.status = 1;
            r.err += more.error() + "\n";
        }
        // The failure test stands first because a failed Result holds no value to read.
        if (!more || !*more) break;
    }
    r.more.reset();
}

std::string to_hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    // Unsigned, because a plain char of 0x80 or more could be negative and index before the
    // digits. The byte 0xAF gives "af".
    for (unsigned char c : bytes) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Reverses to_hex; an empty text decodes to no bytes and succeeds. An odd length returns with
// `bytes` untouched, while a bad digit leaves the part decoded so far, so the result counts only
// when the answer is true.
bool from_hex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    auto v = [](char c) {
        // Capital letters give -1 like any other wrong character, since to_hex writes lower case.
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = v(hex[i]), lo = v(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // For "af" this is 10 * 16 + 15 = 175.
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace board::control
