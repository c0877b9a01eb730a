// SshLine's half of logging on: the authentication its transport holds,
// decided by the session's checks (password, keyboard-interactive, a user's
// key, "new") and answered to the transport.
#include "ssh/ssh_line.h"

#include <boost/asio/post.hpp>

#include <utility>

namespace board::ssh {

void SshLine::asked(AuthRequest request) {
    if (closed_) return;  // the transport is closing: nobody waits for the answer
    if (closing_ || asking_) return answer(AuthAnswer::refused);
    const auto key_allowed = [&] {
        return parts_.key_allowed && parts_.key_allowed(request.user, request.key);
    };
    switch (request.kind) {
    case AuthRequest::Kind::signup:
        answer(AuthAnswer::accepted);
        authenticated();
        session_.outside_signup();
        return;
    case AuthRequest::Kind::password:
        asking_ = true;
        session_.outside_password(request.user, request.password);
        return;
    case AuthRequest::Kind::key_offer:
        // "That key would do": the client signs with it.
        return answer(key_allowed() ? AuthAnswer::key_would_do : AuthAnswer::refused);
    case AuthRequest::Kind::key_signed:
        if (!key_allowed()) return answer(AuthAnswer::refused);
        asking_ = true;
        session_.outside_logon(request.user);
        return;
    }
}

void SshLine::logon_answered(bool ok) {
    if (!asking_) return;
    asking_ = false;
    if (closed_) return;
    if (ok) authenticated();
    answer(ok ? AuthAnswer::accepted : AuthAnswer::refused);
}

// The session's answer may end the line (a client refused its logons is let
// go at once): the line stays until the answer is done with it.
SshLine::PasswordWork SshLine::hash_password(const std::string& password,
                                             std::function<void(std::string)> done) {
    return CallerLine::hash_password(
        password, [line = weak_from_this(), done = std::move(done)](std::string hash) {
            if (auto keep = line.lock()) done(std::move(hash));
        });
}

// A check the call ended during is answered even once the line is gone: the
// answer still counts against a wrong password (it touches no line then).
SshLine::PasswordWork SshLine::verify_password(const std::string& hash, const std::string& password,
                                               std::function<void(bool)> done) {
    return CallerLine::verify_password(hash, password,
                                       [line = weak_from_this(), done = std::move(done)](bool ok) {
                                           const auto keep = line.lock();
                                           done(ok);
                                       });
}

void SshLine::answer(AuthAnswer answer) {
    threads_.post(io_, [t = transport_, answer] { t->answer(answer); });
}

void SshLine::authenticated() {
    if (auto over = std::exchange(parts_.handshake_over, nullptr)) over();
}

}  // namespace board::ssh
