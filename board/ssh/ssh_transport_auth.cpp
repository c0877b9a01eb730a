// SshTransport's half of logging on: the client's authentication requests,
// each kept until the board (SshLine) has decided it.
#include "ssh/ssh_line.h"
#include "ssh/ssh_transport.h"

#include <optional>
#include <strings.h>
#include <utility>

namespace board::ssh {

namespace {
// The key as the key table holds it.
std::optional<accounts::PublicKey> table_form(ssh_key key) {
    char* blob = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &blob) != SSH_OK) return std::nullopt;
    accounts::PublicKey out{ssh_key_type_to_char(ssh_key_type(key)), blob};
    // libssh allocated the exported text, so it is freed here; the failure path above has none to
    // free.
    ssh_string_free_char(blob);
    return out;
}
}  // namespace

// One request is decided at a time: another that comes while one is pending, or after a logon was
// accepted, is refused at once. False leaves the message to pump(), which frees it.
bool SshTransport::authenticate(ssh_message m) {
    if (state_ != State::authenticating || pending_auth_) {
        refuse(m);
        return false;
    }
    const char* name = ssh_message_auth_user(m);
    std::string user = name ? name : "";
    // Checked before the method, in either case of letters: "NEW" with a password or a key signs
    // up too.
    if (strcasecmp(user.c_str(), "new") == 0)
        return ask(m, {AuthRequest::Kind::signup, std::move(user), {}, {}});
    switch (ssh_message_subtype(m)) {
    case SSH_AUTH_METHOD_PASSWORD: {
        const char* password = ssh_message_auth_password(m);
        return ask(m, {AuthRequest::Kind::password, std::move(user), password ? password : "", {}});
    }
    case SSH_AUTH_METHOD_INTERACTIVE:
        if (!ssh_message_auth_kbdint_is_response(m)) {
            // The response is decided for the user kept here. Nothing is pending after the prompt,
            // so that the response can get in.
            interactive_user_ = user;
            const char* prompts[] = {"Password: "};
            char echo[] = {0};
            ssh_message_auth_interactive_request(m, "", "", 1, prompts, echo);
            return false;
        }
        // One prompt was sent, so a response with no answer or with two is refused.
        if (ssh_userauth_kbdint_getnanswers(ssh_) != 1) break;
        return ask(m, {AuthRequest::Kind::password,
                       interactive_user_,
                       ssh_userauth_kbdint_getanswer(ssh_, 0),
                       {}});
    case SSH_AUTH_METHOD_PUBLICKEY: {
        ssh_key key = ssh_message_auth_pubkey(m);
        auto form = key ? table_form(key) : std::nullopt;
        if (!form) break;
        const auto state = ssh_message_auth_publickey_state(m);
        if (state == SSH_PUBLICKEY_STATE_NONE)
            return ask(m, {AuthRequest::Kind::key_offer, std::move(user), {}, std::move(*form)});
        // A key whose signature did not verify never reaches the board.
        if (state != SSH_PUBLICKEY_STATE_VALID) break;
        return ask(m, {AuthRequest::Kind::key_signed, std::move(user), {}, std::move(*form)});
    }
    default:
        break;
    }
    refuse(m);
    return false;
}

bool SshTransport::ask(ssh_message m, AuthRequest request) {
    // From here answer() or release() frees the message.
    pending_auth_ = m;
    tell([request = std::move(request)](SshLine& line) mutable { line.asked(std::move(request)); });
    return true;
}

void SshTransport::refuse(ssh_message m) {
    ssh_message_auth_set_methods(m, AUTH_METHODS);
    ssh_message_reply_default(m);
}

void SshTransport::answer(AuthAnswer answer) {
    // release() may have freed the request before the board's answer arrived.
    if (!pending_auth_) return;
    ssh_message m = std::exchange(pending_auth_, nullptr);
    if (gone_) return ssh_message_free(m);
    switch (answer) {
    case AuthAnswer::accepted:
        ssh_message_auth_reply_success(m, 0);
        // handle() now accepts a session channel. An approved key offer leaves the state alone,
        // since the signed request must still pass authenticate().
        state_ = State::opening;
        break;
    case AuthAnswer::key_would_do:
        ssh_message_auth_reply_pk_ok_simple(m);  // the client signs with it next
        break;
    case AuthAnswer::refused:
        refuse(m);
        break;
    }
    ssh_message_free(m);
    // Goes on to watch(), which waits to write whatever of the reply libssh still holds.
    pump();
}

}  // namespace board::ssh
