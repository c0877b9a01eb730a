// SshLine's half of logging on: SSH authentication answered by the
// session's checks (password, keyboard-interactive, a user's key, "new").
#include "ssh/ssh_line.h"

#include <boost/asio/post.hpp>

#include <strings.h>
#include <utility>

namespace board::ssh {

// True means `m` stays in pending_auth_ until logon_answered() replies to it and frees it; false
// means it has been answered here. One check runs at a time: a request that arrives while another
// waits, or once the line is closing, is refused without disturbing the one pending.
bool SshLine::authenticate(ssh_message m) {
    if (state_ != State::authenticating || pending_auth_ || closing_) {
        refuse(m);
        return false;
    }
    const char* name = ssh_message_auth_user(m);
    const std::string user = name ? name : "";
    // Tested before the method is looked at, so signing up needs no password or key. Case is
    // ignored: "NEW" works too.
    if (strcasecmp(user.c_str(), "new") == 0) {
        ssh_message_auth_reply_success(m, 0);
        authenticated();
        session_.outside_signup();
        return false;
    }
    switch (ssh_message_subtype(m)) {
    case SSH_AUTH_METHOD_PASSWORD: {
        // Stored before the session is asked: logon_answered() may run inside that call, and
        // without a pending message it does nothing.
        pending_auth_ = m;
        const char* password = ssh_message_auth_password(m);
        session_.outside_password(user, password ? password : "");
        return true;
    }
    case SSH_AUTH_METHOD_INTERACTIVE:
        if (!ssh_message_auth_kbdint_is_response(m)) {
            interactive_user_ = user;
            const char* prompts[] = {"Password: "};
            char echo[] = {0};
            ssh_message_auth_interactive_request(m, "", "", 1, prompts, echo);
            return false;
        }
        if (ssh_userauth_kbdint_getnanswers(ssh_) != 1) break;
        pending_auth_ = m;
        // A keyboard-interactive response carries no user name, so the one kept when the prompt
        // was sent is used.
        session_.outside_password(interactive_user_, ssh_userauth_kbdint_getanswer(ssh_, 0));
        return true;
    case SSH_AUTH_METHOD_PUBLICKEY: {
        ssh_key key = ssh_message_auth_pubkey(m);
        if (!key || !parts_.key_allowed || !parts_.key_allowed(user, key)) break;
        const auto state = ssh_message_auth_publickey_state(m);
        if (state == SSH_PUBLICKEY_STATE_NONE) {
            ssh_message_auth_reply_pk_ok_simple(m);  // "that key would do": the client signs
            return false;
        }
        // Past the probe, the request must carry a signature that libssh has verified; an allowed
        // public key alone proves nothing.
        if (state != SSH_PUBLICKEY_STATE_VALID) break;
        pending_auth_ = m;
        session_.outside_logon(user);
        return true;
    }
    default:
        break;
    }
    refuse(m);
    return false;
}

void SshLine::refuse(ssh_message m) {
    // The failure reply lists the methods the client may try next, so they are set before it is
    // sent.
    ssh_message_auth_set_methods(m, AUTH_METHODS);
    ssh_message_reply_default(m);
}

void SshLine::logon_answered(bool ok) {
    if (!pending_auth_) return;
    // Emptied first, so a second answer returns above instead of freeing the message twice.
    ssh_message m = std::exchange(pending_auth_, nullptr);
    if (closed_) return ssh_message_free(m);
    if (ok) {
        ssh_message_auth_reply_success(m, 0);
        authenticated();
    } else {
        refuse(m);
    }
    ssh_message_free(m);
    // Answered from the password pool or inside a message: the reply goes out
    // on the next turn.
    boost::asio::post(loop_, [self = shared_from_this()] { self->pump(); });
}

void SshLine::authenticated() {
    state_ = State::opening;
    if (auto over = std::exchange(parts_.handshake_over, nullptr)) over();
}

}  // namespace board::ssh
