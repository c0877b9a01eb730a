#include "web/front_end.h"

#include "core/ip_network.h"
#include "core/log_line.h"
#include "lines/connection_source.h"
#include "lines/io_threads.h"
#include "web/host_names.h"
#include "web/http_session.h"
#include "web/shared.h"
#include "web/tls_context.h"
#include "web/xterm_bundle.h"

#include <boost/asio/post.hpp>

#include <fstream>
#include <sstream>

namespace board::web {

namespace {
std::filesystem::path in_data_dir(const std::filesystem::path& data_dir, const std::string& name) {
    const std::filesystem::path p(name);
    return p.is_absolute() ? p : data_dir / p;
}
}  // namespace

FrontEnd::FrontEnd(lines::FrontEndParts& parts)
    : shared_(std::make_shared<Shared>(parts)), accepting_(parts.io.next()),
      listeners_(accepting_, [this](boost::asio::ip::tcp::socket s) { accepted(std::move(s)); }) {}

FrontEnd::~FrontEnd() {
    // The I/O threads have stopped by now.
    shared_->stopped = true;
    listeners_.close();
}

Status FrontEnd::listen(const boost::asio::ip::address& address) {
    if (!prepared_) {
        if (Status ready = prepare(); !ready) return ready;
        prepared_ = true;
    }
    const config::Settings& s = shared_->parts.settings;
    // Before the I/O threads start: the listeners are theirs from then on.
    if (Status listening = listeners_.listen(address, s.web_port, " for the web"); !listening)
        return listening;
    port_ = listeners_.port();
    // The names a call may go to: board.toml's, or each listening address's own.
    CallOrigins& origins = shared_->call_origins;
    if (!s.web_hosts.empty())
        origins.hosts = s.web_hosts;
    else
        for (std::string& name : default_host_names(lines::host_text(address)))
            origins.hosts.push_back(std::move(name));
    origins.port = port();
    origins.https = tls();
    origins.listed = s.web_origins;
    log_event("web on %s://%s:%u/", tls() ? "https" : "http", lines::host_text(address).c_str(),
              static_cast<unsigned>(port()));
    return {};
}

Status FrontEnd::prepare() {
    const std::filesystem::path& data_dir = shared_->parts.data_dir;
    const config::Settings& s = shared_->parts.settings;
    auto script = bundle_xterm(s.xterm_modules,
                               std::filesystem::path(s.xterm_files) / "addons" / "fit" / "fit.js");
    if (!script) return failure("web: " + script.error());
    shared_->xterm_script = std::move(*script);
    {
        const auto css = std::filesystem::path(s.xterm_files) / "xterm.css";
        std::ifstream in(css);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) return failure("web: " + css.string() + ": cannot be read");
        shared_->xterm_style = text.str();
    }
    if (s.web_certificate.empty() != s.web_key.empty())
        return failure("board.toml: [web] certificate and key go together: both or neither");
    if (!s.web_certificate.empty()) {
        shared_->tls.emplace(boost::asio::ssl::context::tls_server);
        if (Status ready = set_up_tls(*shared_->tls, in_data_dir(data_dir, s.web_certificate),
                                      in_data_dir(data_dir, s.web_key));
            !ready)
            return ready;
    }
    return {};
}

unsigned short FrontEnd::port() const {
    return port_;
}

bool FrontEnd::tls() const {
    return shared_->tls.has_value();
}

void FrontEnd::stop() {
    shared_->stopped = true;
    if (&accepting_ == &shared_->parts.loop) return listeners_.close();
    boost::asio::post(accepting_, [this] { listeners_.close(); });
}

void FrontEnd::settings_changed() {
    shared_->settings.take(shared_->parts.settings);
}

void FrontEnd::accepted(boost::asio::ip::tcp::socket socket) {
    if (shared_->stopped) return;
    const std::string peer = lines::peer_address(socket);
    // A trusted proxy's connections are counted by the caller each request
    // names (http_session); any other's by the peer, here.
    const bool proxied = in_networks(shared_->settings.get()->trusted_proxies, peer);
    // Too many requests under way, from this address or at all: the
    // connection is closed at once, before anything is read.
    auto counted = shared_->open.open(peer, proxied);
    if (!counted) return;
    // The connection's bytes go to an I/O thread, each in turn: its requests
    // are served there, and a call's line is asked of the board's.
    boost::asio::io_context& io = shared_->parts.io.next();
    boost::system::error_code ec;
    const auto protocol = socket.local_endpoint(ec).protocol();
    boost::asio::ip::tcp::socket moved(io);
    if (!ec) moved.assign(protocol, socket.release(ec), ec);
    if (ec) return;  // the connection is gone already
    boost::asio::post(io, [socket = std::move(moved), peer, proxied, counted = std::move(counted),
                           &io, shared = shared_]() mutable {
        serve_http(std::move(socket), std::move(peer), proxied, std::move(counted), io,
                   std::move(shared));
    });
}

}  // namespace board::web
