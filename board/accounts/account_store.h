// Accounts in the user file BBSUSR.DAT, reached through the record-file
// services like any module would (key 0: the user-id, unique).
#pragma once

#include "core/result.h"
#include "quendril_api.h"

#include <optional>
#include <string>
#include <vector>

namespace board::records {
class Store;
}

namespace board::accounts {

class AccountStore {
  public:
    explicit AccountStore(records::Store& store) : store_(store) {}

    // Opens BBSUSR.DAT (created when missing); the reason when it cannot be.
    Status open();
    void close();
    bool is_open() const { return file_ != nullptr; }
    RecordFile file() const { return file_; }

    std::optional<AccountRecord> find(const std::string& user_id) const;
    bool insert(const AccountRecord& account) const;  // false if the id exists
    bool update(const AccountRecord& account) const;  // false if it does not
    bool remove(const std::string& user_id) const;
    std::vector<AccountRecord> all() const;

  private:
    records::Store& store_;
    RecordFile file_ = nullptr;
};

// A new account record with the given values (no password yet).
AccountRecord make_account(const std::string& user_id, int64_t credits, uint16_t days,
                           const std::string& keys, uint32_t created);

}  // namespace board::accounts
