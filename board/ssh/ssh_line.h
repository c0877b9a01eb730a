// One SSH caller's line on the board's thread, once its key exchange is done
// (off the loop, by KeyExchanges): its transport, on an I/O thread, does
// every libssh call and hands over what needs the board (the logon's checks,
// the terminal, the shell's start, the caller's typing); the line decides and
// answers by post. The line core does the rest (the session, the character
// set, the queue).
#pragma once

#include "accounts/ssh_keys.h"
#include "lines/caller_line.h"
#include "lines/io_threads.h"
#include "ssh/key_exchanges.h"
#include "ssh/ssh_transport.h"

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace board::ssh {

class SshLine : public std::enable_shared_from_this<SshLine>, public lines::CallerLine {
  public:
    // What the SSH front end adds for its lines.
    struct Parts {
        std::function<bool(const std::string& user_id, const accounts::PublicKey& key)> key_allowed;
        std::function<void()> handshake_over;  // authenticated, or gone before
    };
    // Takes `session`, its key exchange done; its bytes go to `io`, one of the
    // I/O threads' loops.
    SshLine(lines::FrontEndParts& line_parts, boost::asio::io_context& io, Session session,
            std::string address, int channel, Parts parts,
            std::unique_ptr<lines::Hall::Ticket> ticket);
    ~SshLine() override;

    // lines::Line
    void start() override;
    const char* front_end() const override { return "ssh"; }

    // sessions::SessionIo
    void logon_answered(bool ok) override;
    void disconnect() override;
    PasswordWork hash_password(const std::string& password,
                               std::function<void(std::string)> done) override;
    PasswordWork verify_password(const std::string& hash, const std::string& password,
                                 std::function<void(bool)> done) override;

    // From the transport.
    void asked(AuthRequest request);
    void channel_opened() { channel_open_ = true; }
    void pty(const std::string& terminal, int width, int height);
    void resized(int width, int height);
    void shell(bool pty);
    void came(const std::string& bytes, lines::TypedEcho echoed);
    // The last piece is on its way; `idle`: libssh holds nothing more.
    void sent(bool idle);
    void flushed();  // libssh has sent all it held
    void hung_up();

  private:
    void answer(AuthAnswer answer);
    void authenticated();
    // The board echoes what an SSH caller types: the client's pty does not.
    bool board_echoes() const override { return true; }
    bool transport_open() const override { return channel_open_ && (live_ || closing_); }
    bool transport_takes_more() const override { return true; }
    void transport_write(std::string_view bytes) override;
    bool transport_idle() const override { return transport_idle_; }
    bool nobody_to_write_to() const override { return !channel_open_; }
    void close_transport() override;

    boost::asio::io_context& io_;
    lines::IoThreads& threads_;
    Session ssh_;  // until the transport takes it
    std::shared_ptr<SshTransport> transport_;
    Parts parts_;
    // The transport's state as it last told it.
    bool channel_open_ = false;
    bool live_ = false;  // the shell started, with a pty
    bool transport_idle_ = true;
    bool asking_ = false;  // the session decides a logon the transport holds
};

}  // namespace board::ssh
