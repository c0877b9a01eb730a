// The bytes of one SSH caller, on an I/O thread, once its key exchange is
// done: every libssh call of the session (crypto, framing, the socket, the
// channel and its requests, the goodbye). libssh works the socket without
// blocking whenever Asio says it is ready. What needs the board (the logon's
// checks, the terminal, the shell's start, the caller's typing, a hang-up)
// goes to the line on the board's thread; the line answers by post. The
// caller's SSH user name and password are the logon; user name "new" signs up.
#pragma once

#include "accounts/ssh_keys.h"
#include "lines/read_mode.h"
#include "lines/to_board.h"
#include "lines/transport_echo.h"
#include "ssh/key_exchanges.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace board::ssh {

class SshLine;

// A logon the client asks for, as the board decides it.
struct AuthRequest {
    enum class Kind {
        signup,      // user name "new"
        password,    // a password, or keyboard-interactive's answer
        key_offer,   // would this key do? (not yet signed)
        key_signed,  // the key, its signature checked by libssh
    };
    Kind kind;
    std::string user;
    std::string password;
    accounts::PublicKey key;
};

// The board's answer to the request under way.
enum class AuthAnswer { refused, accepted, key_would_do };

class SshTransport : public std::enable_shared_from_this<SshTransport> {
  public:
    // Takes `session`, its key exchange done; its socket goes to `io`.
    SshTransport(boost::asio::io_context& io, Session session, lines::ToBoard<SshLine> line);
    ~SshTransport();
    SshTransport(const SshTransport&) = delete;
    SshTransport& operator=(const SshTransport&) = delete;

    // These run on the I/O thread.
    void start();
    void answer(AuthAnswer answer);
    // Writes the board's text as the channel's window takes it; the line
    // hears when it is on its way, and when libssh has nothing left to send.
    void write(std::string text);
    // The line has taken the caller's last typing: what came meanwhile is
    // read now, and the channel's window opens again as it is. Until then
    // what the caller types stays in the channel, whose window is not
    // enlarged, so that a caller who types faster than the board takes it
    // is held back by its window, not by the board's memory. `discard`:
    // what the caller types from now on is not wanted (the board said
    // goodbye); it is read and dropped. `mode`: how the board reads next:
    // a line being typed is taken a little ahead and echoed here.
    void read_on(bool discard, std::optional<lines::ReadMode> mode);
    // The board is done with the caller: the goodbye, then the connection goes.
    void close();

  private:
    static constexpr int AUTH_METHODS =
        SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY | SSH_AUTH_METHOD_INTERACTIVE;
    enum class State { authenticating, opening, live };

    // Lets libssh read and write what the socket allows, then answers what came.
    void pump();
    void watch();
    // True when the message is kept for a later answer.
    bool handle(ssh_message message);
    bool authenticate(ssh_message message);
    bool ask(ssh_message message, AuthRequest request);
    void channel_request(ssh_message message);
    void refuse(ssh_message message);  // an authentication that failed
    // Writes what the channel's window takes of the piece being written.
    void flush();
    bool flushed() const;  // libssh holds nothing more to send
    void tell_flushed();
    // Posts `f(line)` after the caller's typing that came before it.
    template <class F> void tell(F&& f) {
        tell_typed();
        line_(std::forward<F>(f));
    }
    void tell_typed();
    // The echo held back goes out (behind what is out already).
    void release_echo();
    void hung_up();
    void say_goodbye();
    void drain();  // reads until the client closes, after the goodbye
    void release();
    static int on_data(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr,
                       void* self);

    lines::ToBoard<SshLine> line_;
    boost::asio::posix::stream_descriptor watched_;
    boost::asio::steady_timer goodbye_wait_;
    boost::asio::steady_timer echo_wait_;
    Session session_;
    ssh_session ssh_;
    ssh_channel ssh_channel_ = nullptr;
    ssh_channel_callbacks_struct callbacks_{};
    ssh_message pending_auth_ = nullptr;  // its answer waits for the board
    State state_ = State::authenticating;
    std::string interactive_user_;  // keyboard-interactive: asked, not yet answered
    bool pty_ = false;
    std::string typed_;        // the caller's typing of this turn, for the line
    bool discarding_ = false;  // typing is read and dropped
    // What goes out, in order: the line's pieces and the echo made here.
    std::string out_;
    std::size_t out_at_ = 0;     // how much of it libssh has taken
    std::size_t piece_end_ = 0;  // where the line's piece being written ends in it
    bool piece_given_ = false;   // a piece is being written
    bool told_busy_ = false;     // the line believes libssh still holds bytes
    // Also whether typing is taken from libssh before the line took the last.
    lines::TransportEcho echo_;
    // Echo made here, held back a moment so that it goes out in one packet
    // with the board's answer where that follows at once.
    std::string echo_held_;
    bool reading_ = false, writing_ = false;
    bool gone_ = false;  // hung up or closed: nothing more goes to the line
    bool closing_ = false;
    bool released_ = false;
};

}  // namespace board::ssh
