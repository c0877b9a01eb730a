/*
 * Reads and writes the account's fields at fixed byte offsets inside the raw record. Numbers go
 * through get and put in the machine's own byte order, strings through text and put_text as
 * zero-padded fields. The setters change only the record in memory; storing it is left to the
 * caller.
 */
#include "accounts/account_layout.h"

#include <cstring>

namespace board::accounts {

namespace {
uint8_t* bytes(AccountRecord& a) {
    return reinterpret_cast<uint8_t*>(&a);
}
const uint8_t* bytes(const AccountRecord& a) {
    return reinterpret_cast<const uint8_t*>(&a);
}

// Copies instead of casting the pointer, because an offset need not suit the type: LAST_LOGON_AT
// is 278, not a multiple of 4.
template <class T> T get(const AccountRecord& a, std::size_t at) {
    T v;
    std::memcpy(&v, bytes(a) + at, sizeof v);
    return v;
}
template <class T> void put(AccountRecord& a, std::size_t at, T v) {
    std::memcpy(bytes(a) + at, &v, sizeof v);
}
std::string text(const AccountRecord& a, std::size_t at, std::size_t size) {
    const char* p = reinterpret_cast<const char*>(bytes(a) + at);
    // The bound stops the read at the field's end even when no zero byte is there.
    return std::string(p, strnlen(p, size));
}
void put_text(AccountRecord& a, std::size_t at, std::size_t size, const std::string& s) {
    std::memset(bytes(a) + at, 0, size);
    // Text that does not fit is cut to size - 1 bytes, so the last zero stays: 100 bytes of keys
    // are stored as 99.
    std::memcpy(bytes(a) + at, s.data(), s.size() < size ? s.size() : size - 1);
}
}  // namespace

int64_t credits(const AccountRecord& a) {
    return get<int64_t>(a, CREDITS_AT);
}
void set_credits(AccountRecord& a, int64_t value) {
    put<int64_t>(a, CREDITS_AT, value < 0 ? 0 : value);
}
std::string keys(const AccountRecord& a) {
    return text(a, KEYS_AT, KEYS_SIZE);
}
void set_keys(AccountRecord& a, const std::string& s) {
    put_text(a, KEYS_AT, KEYS_SIZE, s);
}
std::string password_hash(const AccountRecord& a) {
    return text(a, HASH_AT, HASH_SIZE);
}
// Keeps the hash and its flag in step: an empty hash clears the bit, and the other flag bits stay
// as they were.
void set_password_hash(AccountRecord& a, const std::string& hash) {
    put_text(a, HASH_AT, HASH_SIZE, hash);
    uint8_t flags = get<uint8_t>(a, FLAGS_AT);
    flags = hash.empty() ? uint8_t(flags & ~FLAG_PASSWORD_SET) : uint8_t(flags | FLAG_PASSWORD_SET);
    put<uint8_t>(a, FLAGS_AT, flags);
}
uint32_t logons(const AccountRecord& a) {
    return get<uint32_t>(a, LOGONS_AT);
}
void set_logons(AccountRecord& a, uint32_t value) {
    put<uint32_t>(a, LOGONS_AT, value);
}
uint32_t last_logon(const AccountRecord& a) {
    return get<uint32_t>(a, LAST_LOGON_AT);
}
void set_last_logon(AccountRecord& a, uint32_t value) {
    put<uint32_t>(a, LAST_LOGON_AT, value);
}
uint32_t created(const AccountRecord& a) {
    return get<uint32_t>(a, CREATED_AT);
}
void set_created(AccountRecord& a, uint32_t value) {
    put<uint32_t>(a, CREATED_AT, value);
}
std::string user_id(const AccountRecord& a) {
    return std::string(a.user_id, strnlen(a.user_id, sizeof a.user_id));
}

}  // namespace board::accounts
