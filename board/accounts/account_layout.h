// How the board uses the host-owned bytes of an AccountRecord. One record of
// BBSUSR.DAT holds the whole account, so the file and an on-line caller's
// live record are the same 338 bytes.
#pragma once

#include "quendril_api.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace board::accounts {

// Offsets inside the 338-byte record (user-id at 0 and days at 276 are the
// host's public fields).
constexpr std::size_t FLAGS_AT = 30;    // u8: bit 0 a password is set
constexpr std::size_t CREDITS_AT = 32;  // i64: credits, never below 0
constexpr std::size_t HASH_AT = 40;     // 128 bytes: libsodium password hash
constexpr std::size_t HASH_SIZE = 128;
constexpr std::size_t KEYS_AT = 168;  // 100 bytes: key names, comma-separated
constexpr std::size_t KEYS_SIZE = 100;
constexpr std::size_t LOGONS_AT = 268;      // u32: logons of this user
constexpr std::size_t CREATED_AT = 272;     // u32: when the account was made (unix)
constexpr std::size_t LAST_LOGON_AT = 278;  // u32: the last logon (unix), 0 for never
static_assert(CREATED_AT + 4 == offsetof(AccountRecord, days));
static_assert(HASH_AT + HASH_SIZE == KEYS_AT && KEYS_AT + KEYS_SIZE == LOGONS_AT);

constexpr uint8_t FLAG_PASSWORD_SET = 0x01;
constexpr const char* USER_FILE = "BBSUSR.DAT";

int64_t credits(const AccountRecord& a);
void set_credits(AccountRecord& a, int64_t value);
std::string keys(const AccountRecord& a);
void set_keys(AccountRecord& a, const std::string& comma_separated);
std::string password_hash(const AccountRecord& a);
void set_password_hash(AccountRecord& a, const std::string& hash);
uint32_t logons(const AccountRecord& a);
void set_logons(AccountRecord& a, uint32_t value);
uint32_t last_logon(const AccountRecord& a);
void set_last_logon(AccountRecord& a, uint32_t value);
uint32_t created(const AccountRecord& a);
void set_created(AccountRecord& a, uint32_t value);
std::string user_id(const AccountRecord& a);

}  // namespace board::accounts
