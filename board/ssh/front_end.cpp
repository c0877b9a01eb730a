#include "ssh/front_end.h"

#include "accounts/ssh_keys.h"
#include "core/log_line.h"
#include "host/board.h"
#include "server/listen.h"
#include "ssh/host_key.h"
#include "ssh/ssh_line.h"

#include <libssh/server.h>

#include <optional>
#include <unistd.h>

namespace board::ssh {

using accounts::KeyTable;
using accounts::PublicKey;

namespace {

// The key as the key table holds it.
std::optional<PublicKey> table_form(ssh_key key) {
    char* blob = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &blob) != SSH_OK) return std::nullopt;
    PublicKey out{ssh_key_type_to_char(ssh_key_type(key)), blob};
    ssh_string_free_char(blob);
    return out;
}

}  // namespace

FrontEnd::FrontEnd(boost::asio::io_context& loop, Board& board, const config::Settings& settings,
                   sessions::Guards& guards, server::PasswordPool& passwords, LineSlots slots)
    : loop_(loop), board_(board), settings_(settings), guards_(guards), passwords_(passwords),
      slots_(std::move(slots)), acceptor_(loop) {}

FrontEnd::~FrontEnd() {
    stop();
    if (bind_) ssh_bind_free(bind_);
}

Status FrontEnd::listen(const boost::asio::ip::address& address, int port,
                        const std::filesystem::path& data_dir) {
    auto key = load_or_make_host_key(data_dir);
    if (!key) return failure(key.error());
    bind_ = ssh_bind_new();
    if (!bind_) return failure("cannot start SSH");
    const std::string key_path = key->path.string();
    if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_HOSTKEY, key_path.c_str()) != SSH_OK)
        return failure(key_path + ": " + ssh_get_error(bind_));
    if (Status listening = server::listen_on(acceptor_, address, port, " for SSH"); !listening)
        return listening;
    log_event("SSH host key %s", key->fingerprint.c_str());
    accept();
    return {};
}

unsigned short FrontEnd::port() const {
    return server::bound_port(acceptor_);
}

void FrontEnd::stop() {
    stopped_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
}

void FrontEnd::accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (stopped_) return;
            if (!ec) take(std::move(socket));
            accept();
        });
}

void FrontEnd::take(boost::asio::ip::tcp::socket socket) {
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string address = remote.address().to_string();
    const int line = slots_.free_line();
    // A full board, or too many handshakes from one place: closed at once,
    // before anything is read or kept.
    if (line < 0 || (*handshakes_)[address] >= HANDSHAKES_PER_ADDRESS) {
        if ((*handshakes_)[address] == 0) handshakes_->erase(address);
        return;
    }
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    ssh_session session = ssh_new();
    if (!session) return;
    const int fd = socket.release(ec);
    if (ec || ssh_bind_accept_fd(bind_, session, fd) != SSH_OK) {
        log_event("ssh: %s", ssh_get_error(bind_));
        ssh_free(session);
        if (!ec) ::close(fd);
        return;
    }
    ++(*handshakes_)[address];
    SshLine::Parts parts{
        board_,
        settings_,
        guards_,
        passwords_,
        [this](const std::string& user, ssh_key key) {
            const auto wanted = table_form(key);
            bool held = false;
            if (wanted)
                board_.call(-1, -1, [&] { held = KeyTable(board_.store()).holds(user, *wanted); });
            return held;
        },
        [this](int ch) { slots_.release(ch); },
        [counts = handshakes_, address] {
            if (--(*counts)[address] <= 0) counts->erase(address);
        }};
    auto c = std::make_shared<SshLine>(loop_, session, fd, address, line, std::move(parts));
    slots_.occupy(line, c);
    c->start();
}

}  // namespace board::ssh
