/*
 * Puts the algorithm lists on a libssh bind, one option at a time, ending at the first that libssh
 * refuses.
 */
#include "ssh/algorithms.h"

#include <libssh/server.h>

#include <string>

namespace board::ssh {

Status offer_current_algorithms(ssh_bind_struct* bind) {
    const struct {
        ssh_bind_options_e option;
        const char* list;
    } settings[] = {
        {SSH_BIND_OPTIONS_KEY_EXCHANGE, KEY_EXCHANGES},
        {SSH_BIND_OPTIONS_CIPHERS_C_S, CIPHERS},
        {SSH_BIND_OPTIONS_CIPHERS_S_C, CIPHERS},
        {SSH_BIND_OPTIONS_HMAC_C_S, MACS},
        {SSH_BIND_OPTIONS_HMAC_S_C, MACS},
    };
    // Ciphers and MACs are set once per direction, key exchanges once: five calls in all.
    for (const auto& s : settings)
        if (ssh_bind_options_set(bind, s.option, s.list) != SSH_OK)
            return failure(std::string("SSH: cannot offer ") + s.list + ": " + ssh_get_error(bind));
    return {};
}

}  // namespace board::ssh
