#include "web/front_end.h"

#include "core/log_line.h"
#include "lines/listen.h"
#include "web/host_names.h"
#include "web/http_session.h"
#include "web/shared.h"
#include "web/tls_context.h"
#include "web/xterm_bundle.h"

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
    : acceptor_(parts.loop), shared_(std::make_shared<Shared>(parts)) {}

FrontEnd::~FrontEnd() {
    stop();
}

Status FrontEnd::listen(const boost::asio::ip::address& address) {
    const std::filesystem::path& data_dir = shared_->parts.data_dir;
    const config::Settings& s = shared_->settings;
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
    if (Status listening = lines::listen_on(acceptor_, address, s.web_port, " for the web");
        !listening)
        return listening;
    shared_->call_origins = {s.web_hosts.empty() ? default_host_names(lines::host_text(address))
                                                 : s.web_hosts,
                             port(), tls(), s.web_origins};
    log_event("web on %s://%s:%u/", tls() ? "https" : "http", lines::host_text(address).c_str(),
              static_cast<unsigned>(port()));
    accept();
    return {};
}

unsigned short FrontEnd::port() const {
    return lines::bound_port(acceptor_);
}

bool FrontEnd::tls() const {
    return shared_->tls.has_value();
}

void FrontEnd::stop() {
    shared_->stopped = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
}

void FrontEnd::accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code ec, boost::asio::ip::tcp::socket socket) {
            if (shared_->stopped) return;
            if (!ec) {
                boost::system::error_code rec;
                const auto remote = socket.remote_endpoint(rec);
                const std::string address = rec ? "unknown" : remote.address().to_string();
                // Too many requests under way, from this address or at all: the
                // connection is closed at once, before anything is read.
                const auto it = shared_->open_per_address.find(address);
                const int from_here = it == shared_->open_per_address.end() ? 0 : it->second;
                if (from_here < Shared::OPEN_PER_ADDRESS && shared_->open < Shared::OPEN_AT_ALL)
                    serve_http(std::move(socket), address, shared_);
            }
            accept();
        });
}

}  // namespace board::web
