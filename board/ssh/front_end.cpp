/*
 * Carries an SSH connection from the listening socket to a running SshLine. A socket passes
 * through accepted() to take(), which applies the limits, books a line with a KeyExchangeSlot and
 * hands the session to the key exchange threads. The outcome comes back in exchanged(), unless the
 * board closes the slot first and abandon() runs. Both look the id up in arriving_, and whichever
 * removes the entry does the clean-up, so the other finds nothing to do. listen() has to succeed
 * first, since take() accepts through its bind.
 */
#include "ssh/front_end.h"

#include "accounts/ssh_keys.h"
#include "core/log_line.h"
#include "host/board.h"
#include "lines/connection_source.h"
#include "lines/hall.h"
#include "lines/io_threads.h"
#include "lines/refusal_log.h"
#include "ssh/algorithms.h"
#include "ssh/host_key.h"
#include "ssh/key_exchange_slot.h"
#include "ssh/ssh_line.h"

#include <libssh/server.h>

#include <chrono>
#include <unistd.h>

namespace board::ssh {

using accounts::KeyTable;
using accounts::PublicKey;

// options_ is initialised before exchanges_, which reads its thread count and step from it.
FrontEnd::FrontEnd(lines::FrontEndParts& parts, KeyExchangeOptions options)
    : parts_(parts), options_(std::move(options)),
      listeners_(parts.loop, [this](boost::asio::ip::tcp::socket s) { accepted(std::move(s)); }),
      exchanges_(
          parts.loop, options_.threads,
          [this](uint64_t id, Session session) { exchanged(id, std::move(session)); },
          options_.step) {}

FrontEnd::~FrontEnd() {
    stop();
    if (bind_) ssh_bind_free(bind_);
}

Status FrontEnd::listen(const boost::asio::ip::address& address) {
    // Only the first address loads the key and sets up the bind; later ones share it.
    if (!bind_) {
        auto key = load_or_make_host_key(parts_.data_dir);
        if (!key) return failure(key.error());
        bind_ = ssh_bind_new();
        if (!bind_) return failure("cannot start SSH");
        const std::string key_path = key->path.string();
        if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_HOSTKEY, key_path.c_str()) != SSH_OK)
            return failure(key_path + ": " + ssh_get_error(bind_));
        if (Status offered = offer_current_algorithms(bind_); !offered) return offered;
        log_event("SSH host key %s", key->fingerprint.c_str());
    }
    if (Status listening = listeners_.listen(address, parts_.settings.ssh_port, " for SSH");
        !listening)
        return listening;
    log_event("SSH on %s:%u", lines::host_text(address).c_str(), static_cast<unsigned>(port()));
    return {};
}

unsigned short FrontEnd::port() const {
    return listeners_.port();
}

void FrontEnd::stop() {
    // Set first, so that a PROXY header read to its end after this no longer leads to take().
    stopped_ = true;
    listeners_.close();
    // The board has let go of their slots already; their sockets close on
    // their threads.
    exchanges_.stop();
    arriving_.clear();
}

void FrontEnd::accepted(boost::asio::ip::tcp::socket socket) {
    if (!parts_.settings.ssh_proxy_protocol) {
        boost::system::error_code ec;
        const auto remote = socket.remote_endpoint(ec);
        if (ec) return;  // gone already
        return take(std::move(socket), remote.address().to_string());
    }
    // The socket's own peer is the proxy here, so the limits count by the address the header
    // gives.
    lines::read_proxy_header(std::move(socket), parts_.settings, parts_.refusals, "SSH",
                             [this](boost::asio::ip::tcp::socket s, const std::string& address) {
                                 if (!stopped_) take(std::move(s), address);
                             });
}

void FrontEnd::take(boost::asio::ip::tcp::socket socket, const std::string& address) {
    if (stopped_) return;
    boost::system::error_code ec;
    const int line = parts_.slots.free_line();
    // A full board, or too many handshakes from one place: closed at once,
    // before anything is read or kept.
    if (line < 0 || (*handshakes_)[address] >= HANDSHAKES_PER_ADDRESS) {
        // Looking an address up creates a zero entry, removed again so that refused addresses do
        // not pile up. One with handshakes under way keeps its count.
        if ((*handshakes_)[address] == 0) handshakes_->erase(address);
        parts_.refusals.refused(address, "SSH",
                                line < 0 ? "no room to log on" : "too many handshakes from there");
        return;
    }
    auto ticket = parts_.hall.enter(address);
    if (!ticket) return parts_.refusals.refused(address, "SSH", "too many logging on from there");
    if (arriving_.size() >= options_.at_once)
        return parts_.refusals.refused(address, "SSH", "too many key exchanges at once");
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    Session session(ssh_new());
    if (!session) return;
    // After release() asio no longer closes the descriptor; once accepted, it belongs to the
    // session and closes with it.
    const int fd = socket.release(ec);
    if (ec || ssh_bind_accept_fd(bind_, session.get(), fd) != SSH_OK) {
        log_event("ssh: %s", ssh_get_error(bind_));
        if (!ec) ::close(fd);
        return;
    }
    // One thread works many sessions in turn, so a blocking call would hold up the others.
    ssh_set_blocking(session.get(), 0);
    // Counted only past the last early return, so no refusal has to undo it. The entry's
    // handshake_over takes it back: from 2 to 1 the address stays in the map, from 1 to 0 it is
    // erased.
    ++(*handshakes_)[address];
    const uint64_t id = ++next_id_;
    arriving_.emplace(id,
                      Arrival{address, line, std::move(ticket), [counts = handshakes_, address] {
                                  if (--(*counts)[address] <= 0) counts->erase(address);
                              }});
    // The connection is listed as logging on while its key exchange runs.
    parts_.slots.occupy(line,
                        std::make_shared<KeyExchangeSlot>(address, [this, id] { abandon(id); }));
    // Real time: a client's greeting and its key exchange are a person's and
    // the network's, not the board's calendar.
    const auto now = KeyExchanges::Clock::now();
    // Both deadlines run from the same moment: with 10 s for the greeting and 30 s for the
    // handshake, a greeting after 8 s leaves 22 s. The outcome is posted to the loop, so
    // exchanged() cannot run before this returns.
    exchanges_.start(id, std::move(session),
                     now + std::chrono::seconds(parts_.settings.ssh_banner_seconds),
                     now + std::chrono::seconds(parts_.settings.ssh_handshake_seconds));
}

void FrontEnd::exchanged(uint64_t id, Session session) {
    const auto it = arriving_.find(id);
    if (it == arriving_.end()) return;  // let go already: the session is freed here
    Arrival arrival = std::move(it->second);
    arriving_.erase(it);
    // No session means that the exchange failed or ran out of time; the line is freed for another
    // caller.
    if (!session || stopped_) {
        arrival.handshake_over();
        return parts_.slots.release(arrival.line);
    }
    // The place among the handshakes is not given back here: it passes to the line along with
    // handshake_over.
    SshLine::Parts ssh_parts{
        [&board = parts_.board](const std::string& user, const PublicKey& key) {
            bool held = false;
            board.transaction([&] { held = KeyTable(board.store()).holds(user, key); });
            return held;
        },
        std::move(arrival.handshake_over)};
    // The caller's bytes go to an I/O thread; its line stays on the board's.
    auto c =
        std::make_shared<SshLine>(parts_, parts_.io.next(), std::move(session), arrival.address,
                                  arrival.line, std::move(ssh_parts), std::move(arrival.ticket));
    parts_.slots.occupy(arrival.line, c);  // in the slot's place
    c->start();
}

// Reached through KeyExchangeSlot::close(). An exchange that has just finished may already have
// its result posted; exchanged() then finds no entry and frees the session.
void FrontEnd::abandon(uint64_t id) {
    const auto it = arriving_.find(id);
    if (it == arriving_.end()) return;
    Arrival arrival = std::move(it->second);
    arriving_.erase(it);
    arrival.handshake_over();
    exchanges_.cancel(id);
    parts_.slots.release(arrival.line);
}

}  // namespace board::ssh
