// Password hashes (libsodium's crypto_pwhash_str). A password is never stored,
// logged or shown; only its hash is kept.
#pragma once

#include <string>

namespace board::accounts {

// Interactive limits by default; tests may lower them to keep runs short.
void set_hash_limits(unsigned long long ops, std::size_t mem);
std::string hash_password(const std::string& password);  // empty on failure
bool verify_password(const std::string& hash, const std::string& password);

}  // namespace board::accounts
