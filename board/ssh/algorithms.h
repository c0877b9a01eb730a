// What the SSH front end offers: current key exchanges (the elliptic curves,
// and sntrup761x25519 where libssh has it), AEAD or CTR ciphers and the
// SHA-2 encrypt-then-MAC MACs. No finite-field Diffie-Hellman: an 8,192-bit
// group's handshake held the board's event loop for some 90 ms.
#pragma once

#include "core/result.h"

struct ssh_bind_struct;

namespace board::ssh {

inline constexpr const char* KEY_EXCHANGES =
    "sntrup761x25519-sha512@openssh.com,curve25519-sha256,curve25519-sha256@libssh.org,"
    "ecdh-sha2-nistp256,ecdh-sha2-nistp384,ecdh-sha2-nistp521";
inline constexpr const char* CIPHERS = "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,"
                                       "aes128-gcm@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";
inline constexpr const char* MACS = "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com";

// Sets the lists on the bind, both directions; libssh leaves out the names
// it does not know (sntrup761x25519 before libssh 0.11).
Status offer_current_algorithms(ssh_bind_struct* bind);

}  // namespace board::ssh
