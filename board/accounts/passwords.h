// Password hashes (libsodium's crypto_pwhash_str). A password is never stored,
// logged or shown; only its hash is kept.
#pragma once

#include <cstddef>
#include <string>

namespace board::accounts {

// The work a hash costs. Interactive limits unless said otherwise; tests
// pass the smallest ones to keep runs short.
struct PasswordPolicy {
    unsigned long long ops;
    std::size_t mem;

    static PasswordPolicy interactive();
    static PasswordPolicy fastest();
};

// Empty on failure. Limits below libsodium's minimum are raised to it.
std::string hash_password(const std::string& password,
                          const PasswordPolicy& policy = PasswordPolicy::interactive());
bool verify_password(const std::string& hash, const std::string& password);

}  // namespace board::accounts
