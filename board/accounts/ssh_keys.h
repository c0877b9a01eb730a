// The users' SSH public keys, in the board's own table of board.db beside
// the accounts. Every function runs inside a call's transaction.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace board::records {
class Store;
}

namespace board::accounts {

struct PublicKey {
    std::string type;    // as libssh names it, e.g. "ssh-ed25519"
    std::string base64;  // the key's blob, as libssh writes it
    bool operator==(const PublicKey&) const = default;
};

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

}  // namespace board::accounts
