#include "accounts/account_store.h"

#include "accounts/account_layout.h"

#include <cstring>

namespace board::accounts {

namespace {
// Selects a file for the lifetime of the object.
struct Selected {
    explicit Selected(RecordFile f) { select_file(f); }
    ~Selected() { restore_file(); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;
};
}  // namespace

bool AccountStore::open() {
    if (file_ == nullptr) file_ = open_file(USER_FILE, sizeof(AccountRecord));
    return file_ != nullptr;
}

void AccountStore::close() {
    if (file_ != nullptr) close_file(file_);
    file_ = nullptr;
}

std::optional<AccountRecord> AccountStore::find(const std::string& user_id) const {
    Selected s(file_);
    AccountRecord a;
    if (find_record_equal(&a, user_id.c_str(), 0, GET_EQUAL) == 0) return std::nullopt;
    return a;
}

bool AccountStore::insert(const AccountRecord& account) const {
    Selected s(file_);
    char key[sizeof account.user_id + 1] = {};
    std::memcpy(key, account.user_id, sizeof account.user_id);
    if (key_exists(key, 0, KEY_EXISTS_EQUAL) != 0) return false;
    return insert_record(&account) != 0;
}

bool AccountStore::update(const AccountRecord& account) const {
    Selected s(file_);
    char key[sizeof account.user_id + 1] = {};
    std::memcpy(key, account.user_id, sizeof account.user_id);
    AccountRecord old;
    if (find_record_equal(&old, key, 0, GET_EQUAL) == 0) return false;
    return update_record(&account) != 0;
}

bool AccountStore::remove(const std::string& user_id) const {
    Selected s(file_);
    AccountRecord old;
    if (find_record_equal(&old, user_id.c_str(), 0, GET_EQUAL) == 0) return false;
    return delete_record() != 0;
}

std::vector<AccountRecord> AccountStore::all() const {
    Selected s(file_);
    std::vector<AccountRecord> out;
    AccountRecord a;
    for (int r = step_record(&a, STEP_FIRST); r != 0; r = step_record(&a, STEP_NEXT))
        out.push_back(a);
    return out;
}

AccountRecord make_account(const std::string& user_id, int64_t credits_value, uint16_t days,
                           const std::string& key_list, uint32_t created_at) {
    AccountRecord a;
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
