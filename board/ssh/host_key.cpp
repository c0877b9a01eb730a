/*
 * Gets the host key ready: reads the key file when there is one, otherwise generates an Ed25519
 * key and writes it out. Both ways then take the SHA-256 fingerprint from the key in memory. The
 * key itself is freed here; the caller gets its path and fingerprint.
 */
#include "ssh/host_key.h"

#include <libssh/libssh.h>

#include <memory>
#include <sys/stat.h>

namespace board::ssh {

namespace {

struct KeyFree {
    void operator()(ssh_key_struct* k) const { ssh_key_free(k); }
};
using Key = std::unique_ptr<ssh_key_struct, KeyFree>;

Result<std::string> fingerprint_of(ssh_key key) {
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return failure("cannot hash the SSH host key");
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    // Freed before the text is checked, so that both outcomes are covered.
    ssh_clean_pubkey_hash(&hash);
    if (text == nullptr) return failure("cannot hash the SSH host key");
    std::string out = text;
    ssh_string_free_char(text);
    return out;
}

}  // namespace

Result<HostKey> load_or_make_host_key(const std::filesystem::path& data_dir) {
    HostKey host{data_dir / HOST_KEY_FILE, {}};
    const std::string path = host.path.string();
    std::error_code ec;
    ssh_key raw = nullptr;
    if (std::filesystem::exists(host.path, ec)) {
        if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &raw) != SSH_OK)
            return failure(path + ": not an SSH private key the board can read");
    } else {
        // Ed25519 keys have one size, so the bit count of 0 has no effect.
        if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &raw) != SSH_OK)
            return failure("cannot make an SSH host key");
        // Written for the owner alone from its first byte.
        const mode_t old_mask = umask(0077);
        const int written =
            ssh_pki_export_privkey_file(raw, nullptr, nullptr, nullptr, path.c_str());
        // The mask belongs to the whole process, so it is put back before the result is looked at
        // and no return can skip it.
        umask(old_mask);
        if (written != SSH_OK) {
            ssh_key_free(raw);
            return failure(path + ": cannot write the SSH host key");
        }
        chmod(path.c_str(), 0600);
    }
    // From here on each return frees the key; the failed write above has to do it by hand.
    Key key(raw);
    auto fingerprint = fingerprint_of(key.get());
    if (!fingerprint) return failure(fingerprint.error());
    host.fingerprint = *fingerprint;
    return host;
}

}  // namespace board::ssh
