// The users' SSH public keys, in the board's own table of board.db beside
// the accounts. Every function runs inside a call's transaction.
#pragma once

#include "ssh/authorized_keys.h"

#include <string>
#include <vector>

namespace board::records {
class Store;
}

namespace board::ssh {

class KeyTable {
  public:
    explicit KeyTable(records::Store& store) : store_(store) {}
    void add(const std::string& user_id, const std::vector<PublicKey>& keys);
    void clear(const std::string& user_id);
    // Whether `key` is one of the user's (user-ids in any letter case).
    bool holds(const std::string& user_id, const PublicKey& key);
    std::size_t count(const std::string& user_id);

  private:
    void make_table();
    records::Store& store_;
};

}  // namespace board::ssh
