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

// What a new password must be: the lengths a sign-up and `user add|set` accept.
inline constexpr std::size_t MIN_PASSWORD_LENGTH = 4;
inline constexpr std::size_t MAX_PASSWORD_LENGTH = 128;
// Why `password` cannot be chosen, or empty when it can.
std::string check_new_password(const std::string& password);

// Empty on failure. Limits below libsodium's minimum are raised to it.
std::string hash_password(const std::string& password,
                          const PasswordPolicy& policy = PasswordPolicy::interactive());
bool verify_password(const std::string& hash, const std::string& password);

}  // namespace board::accounts
