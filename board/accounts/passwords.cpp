/*
 * Checks the length of new passwords, hashes them with libsodium and verifies a password against a
 * hash; a failed hashing gives an empty string, which verification refuses.
 */
#include "accounts/passwords.h"

#include <algorithm>
#include <sodium.h>

namespace board::accounts {

PasswordPolicy PasswordPolicy::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordPolicy PasswordPolicy::fastest() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

std::string check_new_password(const std::string& password) {
    if (password.size() < MIN_PASSWORD_LENGTH || password.size() > MAX_PASSWORD_LENGTH)
        return "a password has " + std::to_string(MIN_PASSWORD_LENGTH) + " to " +
               std::to_string(MAX_PASSWORD_LENGTH) + " characters";
    return {};
}

std::string hash_password(const std::string& password, const PasswordPolicy& policy) {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and each call may repeat it.
    if (sodium_init() < 0) return {};
    const unsigned long long ops =
        std::max<unsigned long long>(policy.ops, crypto_pwhash_OPSLIMIT_MIN);
    const std::size_t mem = std::max<std::size_t>(policy.mem, crypto_pwhash_MEMLIMIT_MIN);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) return {};
    // The text ends in a zero byte and carries its salt and limits, so verify_password needs no
    // policy.
    return out;
}

bool verify_password(const std::string& hash, const std::string& password) {
    if (hash.empty() || sodium_init() < 0) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace board::accounts
