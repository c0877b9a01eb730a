/*
 * Keeps accounts in the user file, one record each, looked up by user-id. open must succeed before
 * the other operations, which share its handle until close. Update and removal first look the
 * record up, then act on the one found. Storage exceptions do not leave these methods: they become
 * a diagnostic line and a failure value.
 */
#include "accounts/account_store.h"

#include "accounts/account_layout.h"

#include "records/diagnostics.h"
#include "records/store.h"

#include <cstring>
#include <exception>
#include <string>

namespace board::accounts {

namespace {
// Runs one record-store operation; a storage error becomes a diagnostic line
// and the given failure value, as for a module's record routines (inside a
// call the error also fails the call).
template <class T, class Work> T guarded(const char* what, T failure, Work&& work) {
    // The caller can't tell a storage error from an ordinary refusal by the value alone: false
    // from insert may mean a taken user-id or a failed write. Only the error leaves a diagnostic.
    try {
        return work();
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string(what) + ": " + error.what());
        return failure;
    }
}

// The user-id as key text: up to its zero byte, within the field.
std::string key_of(const AccountRecord& account) {
    return std::string(account.user_id, strnlen(account.user_id, sizeof account.user_id));
}
}  // namespace

Status AccountStore::open() {
    // Opening again keeps the present handle and counts as success.
    if (file_ != nullptr) return {};
    try {
        file_ = store_.open_handle(USER_FILE, sizeof(AccountRecord));
    } catch (const std::exception& error) {
        records::detail::diagnose(std::string("open_file: ") + error.what());
        return failure(error.what());
    }
    return {};
}

void AccountStore::close() {
    if (file_ != nullptr)
        guarded("close_file", false, [this] {
            store_.close_handle(file_);
            return true;
        });
    // Dropped even when closing failed, so a later open asks for a new handle.
    file_ = nullptr;
}

std::optional<AccountRecord> AccountStore::find(const std::string& user_id) const {
    return guarded("find_record_equal", std::optional<AccountRecord>{},
                   [&]() -> std::optional<AccountRecord> {
                       AccountRecord a;
                       if (!store_.get_equal(file_, &a, user_id.c_str())) return std::nullopt;
                       return a;
                   });
}

bool AccountStore::insert(const AccountRecord& account) const {
    return guarded("insert_record", false, [&] {
        // A taken user-id is refused here, before the store is asked to write.
        if (store_.contains_key(file_, key_of(account))) return false;
        return store_.insert(file_, &account);
    });
}

bool AccountStore::update(const AccountRecord& account) const {
    return guarded("update_record", false, [&] {
        AccountRecord old;
        // The update below names no key, so this lookup picks the record to overwrite. It goes by
        // the user-id in the new data, so an account under a changed id would not find its old
        // record.
        if (!store_.get_equal(file_, &old, key_of(account))) return false;
        return store_.update(file_, &account);
    });
}

bool AccountStore::remove(const std::string& user_id) const {
    return guarded("delete_record", false, [&] {
        AccountRecord old;
        if (!store_.get_equal(file_, &old, user_id.c_str())) return false;
        // Erases the record the lookup just found; nothing may move the handle's position in
        // between.
        store_.erase(file_);
        return true;
    });
}

std::vector<AccountRecord> AccountStore::all() const {
    return guarded("step_record", std::vector<AccountRecord>{}, [&] {
        // Local to the work, so an error halfway through the scan yields an empty list and not a
        // partial one.
        std::vector<AccountRecord> out;
        AccountRecord a;
        for (bool r = store_.step_first(file_, &a); r; r = store_.step_next(file_, &a))
            out.push_back(a);
        return out;
    });
}

AccountRecord make_account(const std::string& user_id, int64_t credits_value, uint16_t days,
                           const std::string& key_list, uint32_t created_at) {
    AccountRecord a;
    // Zeroing leaves the password flag clear and the logon count and last logon at 0. It also
    // supplies the zero byte after the user-id, which is cut to one byte less than its field.
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.user_id, user_id.data(),
                user_id.size() < sizeof a.user_id ? user_id.size() : sizeof a.user_id - 1);
    a.days = days;
    set_credits(a, credits_value);
    set_keys(a, key_list);
    set_created(a, created_at);
    return a;
}

}  // namespace board::accounts
