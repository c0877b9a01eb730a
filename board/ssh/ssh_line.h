// One caller's SSH connection once its key exchange is done (off the loop,
// by KeyExchanges), driven from the board's event loop: libssh works the
// socket without blocking whenever Asio says it is ready, so the session, the
// module calls and the forms stay on the loop's thread. The caller's SSH user
// name and password are the logon; user name "new" signs up.
#pragma once

#include "lines/caller_line.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace board::ssh {

class SshLine : public std::enable_shared_from_this<SshLine>, public lines::CallerLine {
  public:
    // What the SSH front end adds for its lines.
    struct Parts {
        std::function<bool(const std::string& user_id, ssh_key key)> key_allowed;
        std::function<void()> handshake_over;  // authenticated, or gone before
    };
    // Takes `session` (its key exchange done, on `fd`, which it watches
    // through a copy).
    SshLine(lines::FrontEndParts& line_parts, ssh_session session, int fd, std::string address,
            int channel, Parts parts, std::unique_ptr<lines::Hall::Ticket> ticket);
    ~SshLine() override;

    // lines::Line
    void start() override;

    // sessions::SessionIo
    void logon_answered(bool ok) override;
    void disconnect() override;

    const std::string& terminal() const { return terminal_; }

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
    void channel_request(ssh_message message);
    void refuse(ssh_message message);  // an authentication that failed
    void authenticated();
    void go_live();
    // The board echoes what an SSH caller types: the client's pty does not.
    bool board_echoes() const override { return true; }
    bool transport_open() const override;
    void transport_write(std::string_view bytes) override;
    bool transport_idle() const override;
    bool nobody_to_write_to() const override { return ssh_channel_ == nullptr; }
    void close_transport() override;
    // Writes what the channel's window takes of the piece being written.
    void flush();
    void say_goodbye();
    void drain();  // reads until the client closes, after the goodbye
    void release();
    static int on_data(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr,
                       void* self);

    boost::asio::io_context& loop_;
    boost::asio::posix::stream_descriptor watched_;
    boost::asio::steady_timer goodbye_wait_;
    ssh_session ssh_;
    ssh_channel ssh_channel_ = nullptr;
    ssh_channel_callbacks_struct callbacks_{};
    ssh_message pending_auth_ = nullptr;  // its answer waits for the password check
    Parts parts_;
    State state_ = State::authenticating;
    std::string interactive_user_;  // keyboard-interactive: asked, not yet answered
    bool pty_ = false;
    std::string terminal_;
    std::string_view piece_;    // what is left to write of the line's piece
    bool piece_given_ = false;  // a piece is being written
    bool flushing_ = false;
    bool reading_ = false, writing_ = false;
    bool released_ = false;
};

}  // namespace board::ssh
