// A libssh client session for the board on this machine, for tests that
// drive the SSH protocol step by step: user `user`, the board's host key
// taken as it comes (the tests make a new one each run).
#pragma once

#include <libssh/libssh.h>

#include <string>

namespace testing_support {

inline ssh_session loopback_ssh_session(unsigned port, const std::string& user) {
    ssh_session s = ssh_new();
    const long timeout = 30;
    const int strict = 0;
    ssh_options_set(s, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    ssh_options_set(s, SSH_OPTIONS_USER, user.c_str());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(s, SSH_OPTIONS_STRICTHOSTKEYCHECK, &strict);
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    return s;
}

}  // namespace testing_support
