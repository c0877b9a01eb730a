#include "accounts/passwords.h"

#include <sodium.h>

namespace board::accounts {

static unsigned long long hash_ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
static std::size_t hash_mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void set_hash_limits(unsigned long long ops, std::size_t mem) {
    hash_ops = ops < crypto_pwhash_OPSLIMIT_MIN ? crypto_pwhash_OPSLIMIT_MIN : ops;
    hash_mem = mem < crypto_pwhash_MEMLIMIT_MIN ? crypto_pwhash_MEMLIMIT_MIN : mem;
}

std::string hash_password(const std::string& password) {
    if (sodium_init() < 0) return {};
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), hash_ops, hash_mem) != 0)
        return {};
    return out;
}

bool verify_password(const std::string& hash, const std::string& password) {
    if (hash.empty() || sodium_init() < 0) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace board::accounts
