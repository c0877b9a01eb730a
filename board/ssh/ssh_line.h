// One caller's SSH connection, driven from the board's event loop: libssh
// works the socket without blocking whenever Asio says it is ready, so the
// session, the module calls and the forms stay on the loop's thread. The
// caller's SSH user name and password are the logon; user name "new" signs up.
#pragma once

#include "server/line.h"
#include "sessions/session.h"
#include "telnet/line_assembler.h"

#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace board::server {
class PasswordPool;
}

namespace board::ssh {

class SshLine : public std::enable_shared_from_this<SshLine>,
                public server::Line,
                public sessions::SessionIo {
  public:
    struct Parts {
        Board& board;
        const config::Settings& settings;
        sessions::Guards& guards;
        server::PasswordPool& passwords;
        std::function<bool(const std::string& user_id, ssh_key key)> key_allowed;
        std::function<void(int channel)> on_closed;
        std::function<void()> handshake_over;  // authenticated, or gone before
    };
    // Takes `session` (accepted on `fd`, which it watches through a copy).
    SshLine(asio::io_context& loop, ssh_session session, int fd, std::string address, int channel,
            Parts parts);
    ~SshLine() override;

    // server::Line
    void start() override;
    void deliver(std::string_view text) override;
    void send(const std::string& text) override;
    void close() override;
    void tick() override;
    std::optional<int64_t> next_due_ms() const override;

    // sessions::SessionIo
    void set_password_mode(bool on) override;
    void set_raw_mode(bool on) override;
    void disconnect() override;
    bool hash_password(const std::string& password, std::function<void(std::string)> done) override;
    bool verify_password(const std::string& hash, const std::string& password,
                         std::function<void(bool)> done) override;
    void toggle_utf8() override { utf8_ = !utf8_; }
    bool utf8() const override { return utf8_; }
    const std::string& address() const override { return address_; }
    void logon_answered(bool ok) override;

    const std::string& terminal_type() const { return terminal_; }

  private:
    static constexpr int AUTH_METHODS =
        SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY | SSH_AUTH_METHOD_INTERACTIVE;
    enum class State { key_exchange, authenticating, opening, live };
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
    void input(std::string_view data);
    void note_typed();
    void flush();
    bool all_sent() const;
    void finish(const std::string& how = "the caller hung up");
    void say_goodbye();
    void drain();  // reads until the client closes, after the goodbye
    void release();
    static int on_data(ssh_session, ssh_channel, void* data, uint32_t len, int is_stderr,
                       void* self);

    asio::io_context& loop_;
    asio::posix::stream_descriptor watched_;
    asio::steady_timer goodbye_wait_;
    ssh_session ssh_;
    ssh_channel channel_ = nullptr;
    ssh_channel_callbacks_struct callbacks_{};
    ssh_message pending_auth_ = nullptr;  // its answer waits for the password check
    std::string address_;
    int line_;
    Parts parts_;
    telnet::LineAssembler lines_;
    sessions::Session session_;
    State state_ = State::key_exchange;
    std::string interactive_user_;  // keyboard-interactive: asked, not yet answered
    bool pty_ = false;
    std::string terminal_;
    std::string outbox_;  // bytes for the caller, waiting for the channel's window
    bool reading_ = false, writing_ = false;
    bool closing_ = false, closed_ = false, released_ = false;
    bool utf8_ = false;
    int64_t connected_ms_;
    int64_t last_input_ms_;
    std::optional<int64_t> key_wait_from_;
};

}  // namespace board::ssh
