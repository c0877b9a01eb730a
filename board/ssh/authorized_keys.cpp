#include "ssh/authorized_keys.h"

#include <libssh/libssh.h>

#include <sstream>

namespace board::ssh {

using accounts::PublicKey;

namespace {

// RSA keys shorter than this are refused: they can be factored.
constexpr int MIN_RSA_BITS = 2048;

// The bytes of standard base64 (the key blob libssh wrote back).
std::string from_base64(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int held = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (v < 0) break;
        value = (value << 6) | static_cast<unsigned>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((value >> held) & 0xff);
        }
    }
    return out;
}

// The modulus length in bits of an RSA key blob: the strings "ssh-rsa", e
// and n, each after its four-byte length. 0 when the blob is cut short.
int rsa_bits(const std::string& blob) {
    std::size_t at = 0;
    std::string_view n;
    for (int field = 0; field < 3; ++field) {
        if (blob.size() - at < 4) return 0;
        std::size_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 8) | static_cast<unsigned char>(blob[at + i]);
        at += 4;
        if (blob.size() - at < length) return 0;
        n = std::string_view(blob).substr(at, length);
        at += length;
    }
    while (!n.empty() && n.front() == '\0')
        n.remove_prefix(1);
    if (n.empty()) return 0;
    int bits = static_cast<int>(n.size() - 1) * 8;
    for (auto top = static_cast<unsigned char>(n.front()); top != 0; top >>= 1)
        ++bits;
    return bits;
}

// The key written back by libssh: the same key always reads the same.
Result<PublicKey> read_key(const std::string& type, const std::string& base64) {
    const ssh_keytypes_e kind = ssh_key_type_from_name(type.c_str());
    ssh_key key = nullptr;
    if (ssh_pki_import_pubkey_base64(base64.c_str(), kind, &key) != SSH_OK)
        return failure("not a " + type + " key");
    char* blob = nullptr;
    const int exported = ssh_pki_export_pubkey_base64(key, &blob);
    PublicKey out{ssh_key_type_to_char(ssh_key_type(key)), blob ? blob : ""};
    ssh_string_free_char(blob);
    ssh_key_free(key);
    if (exported != SSH_OK) return failure("not a " + type + " key");
    if (out.type == "ssh-rsa") {
        const int bits = rsa_bits(from_base64(out.base64));
        if (bits < MIN_RSA_BITS)
            return failure("an RSA key of " + std::to_string(bits) + " bits; at least " +
                           std::to_string(MIN_RSA_BITS) + " are taken");
    }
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
        if (ssh_key_type_from_name(type.c_str()) == SSH_KEYTYPE_UNKNOWN) {
            if (names_a_key_type_later(line.substr(line.find(type) + type.size())))
                return failure("line " + std::to_string(number) +
                               ": options before the key are not taken; give the key alone");
            // Nothing of the line is repeated: a file given by mistake may
            // hold a secret.
            return failure("line " + std::to_string(number) +
                           ": no key type at its start (ssh-ed25519, ssh-rsa, ecdsa-sha2-...)");
        }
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
