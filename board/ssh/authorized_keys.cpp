#include "ssh/authorized_keys.h"

#include <libssh/libssh.h>

#include <sstream>

namespace board::ssh {

using accounts::PublicKey;

namespace {

// The key written back by libssh: the same key always reads the same.
Result<PublicKey> read_key(const std::string& type, const std::string& base64) {
    const ssh_keytypes_e kind = ssh_key_type_from_name(type.c_str());
    if (kind == SSH_KEYTYPE_UNKNOWN) return failure("unknown key type " + type);
    ssh_key key = nullptr;
    if (ssh_pki_import_pubkey_base64(base64.c_str(), kind, &key) != SSH_OK)
        return failure("not a " + type + " key");
    char* blob = nullptr;
    const int exported = ssh_pki_export_pubkey_base64(key, &blob);
    PublicKey out{ssh_key_type_to_char(ssh_key_type(key)), blob ? blob : ""};
    ssh_string_free_char(blob);
    ssh_key_free(key);
    if (exported != SSH_OK) return failure("not a " + type + " key");
    return out;
}

// Whether a later word of the line is a key type: the words before it were
// options.
bool names_a_key_type_later(const std::string& rest) {
    std::istringstream words(rest);
    for (std::string word; words >> word;)
        if (ssh_key_type_from_name(word.c_str()) != SSH_KEYTYPE_UNKNOWN) return true;
    return false;
}

}  // namespace

Result<std::vector<PublicKey>> parse_authorized_keys(std::string_view text) {
    std::vector<PublicKey> keys;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line);
        std::string type, base64;
        if (!(words >> type) || type[0] == '#') continue;
        // authorized_keys options (from=, restrict, command=) limit a key;
        // the board would not hold to them, so it does not take the key.
        if (ssh_key_type_from_name(type.c_str()) == SSH_KEYTYPE_UNKNOWN &&
            names_a_key_type_later(line.substr(line.find(type) + type.size())))
            return failure("line " + std::to_string(number) +
                           ": options before the key are not taken; give the key alone");
        if (!(words >> base64))
            return failure("line " + std::to_string(number) + ": no key after " + type);
        auto key = read_key(type, base64);
        if (!key) return failure("line " + std::to_string(number) + ": " + key.error());
        keys.push_back(*key);
    }
    if (keys.empty()) return failure("no public key in it");
    return keys;
}

}  // namespace board::ssh
