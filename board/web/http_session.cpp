/*
 * Serves one accepted connection as a chain of asynchronous steps: start() does the handshake
 * under TLS, read() takes a request, on_read() picks its answer, and send() writes it and goes
 * back to read() while the connection is kept alive. A request for the call page leaves the chain:
 * call() checks it, hands the stream and the count to a WebTransport and posts that to the board's
 * loop. The handler of each pending operation holds a shared pointer to the session, which
 * therefore lives as long as something is under way.
 */
#include "web/http_session.h"

#include "core/ip_network.h"
#include "lines/refusal_log.h"
#include "web/call_seat.h"
#include "web/forwarded.h"
#include "web/host_names.h"
#include "web/http_response.h"
#include "web/origin.h"
#include "web/routes.h"
#include "web/status_answer.h"
#include "web/terminal_page.h"
#include "web/web_transport.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <optional>
#include <type_traits>

namespace board::web {

namespace beast = boost::beast;
namespace http = beast::http;
using Plain = beast::tcp_stream;
using Tls = beast::ssl_stream<beast::tcp_stream>;

namespace {

// A std view over Beast's own string type, without a copy: valid only while the text it came from
// is.
std::string_view view(beast::string_view v) {
    return {v.data(), v.size()};
}

constexpr auto REQUEST_TIME = std::chrono::seconds(10);  // to send a request, or the TLS handshake
constexpr std::uint32_t HEADER_LIMIT = 8 * 1024;
constexpr std::uint64_t BODY_LIMIT = 1024;  // GET and HEAD have no use for one

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
  public:
    // address_ is copied from the member peer_, not from the parameter, which has been moved from
    // by then. This relies on peer_ being declared before address_.
    HttpSession(Stream stream, std::string peer, bool proxied,
                std::unique_ptr<OpenConnections::Counted> counted, boost::asio::io_context& io,
                std::shared_ptr<Shared> shared)
        : stream_(std::move(stream)), peer_(std::move(peer)), address_(peer_), proxied_(proxied),
          counted_(std::move(counted)), io_(io), shared_(std::move(shared)) {}

    void start() {
        // Set before the handshake, so that a peer that connects and says nothing is dropped after
        // ten seconds.
        beast::get_lowest_layer(stream_).expires_after(REQUEST_TIME);
        if constexpr (std::is_same_v<Stream, Tls>) {
            auto self = this->shared_from_this();
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self](beast::error_code ec) {
                                        if (!ec) self->read();
                                    });
        } else {
            read();
        }
    }

  private:
    void read() {
        if (shared_->stopped) return;
        // A parser takes one message, so each request gets a new one. buffer_ stays, as it may
        // already hold the start of the next request.
        parser_.emplace();
        parser_->header_limit(HEADER_LIMIT);
        parser_->body_limit(BODY_LIMIT);
        beast::get_lowest_layer(stream_).expires_after(REQUEST_TIME);
        auto self = this->shared_from_this();
        http::async_read(stream_, buffer_, *parser_,
                         [self](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        // One copy of the settings for the whole request: a reload meanwhile
        // takes effect at the next.
        settings_ = shared_->settings.get();
        // The limit errors are tested before the general case because they still get an answer. 11
        // is Beast's number for HTTP/1.1, given here because the request was not read to its end.
        if (ec == http::error::header_limit)
            return send(error_response(11, 431, "Request header fields too large"));
        if (ec == http::error::body_limit) return send(error_response(11, 413, "Too large"));
        if (ec == http::error::end_of_stream || ec) return shut();
        auto& req = parser_->get();
        // Done for each request, as one proxy connection may carry requests of different callers.
        // It comes before the routing so that a call, or its refusal, goes under the right
        // address_.
        if (proxied_ && !take_caller(req))
            return send(error_response(req.version(), 429, "Too many requests"));
        const Route r = route(view(req.method_string()), view(req.target()));
        if (r.status == 404) return send(error_response(req.version(), 404, "Not found"));
        if (r.status == 405) return send(error_response(req.version(), 405, "Method not allowed"));
        // The request is moved out of the parser, because the WebSocket transport takes it over;
        // req is not to be used after this.
        if (r.page == Page::call) return call(parser_->release());
        send(answer(r, req));
    }

    Response answer(const Route& r, const http::request<http::string_body>& req) {
        const unsigned v = req.version();
        const bool keep = req.keep_alive();
        Shared& s = *shared_;
        switch (r.page) {
        case Page::terminal:
            return page_response(v, keep, r.head, "text/html; charset=utf-8",
                                 terminal_html(settings_->name), false);
        case Page::terminal_script:
            return page_response(v, keep, r.head, "text/javascript; charset=utf-8",
                                 terminal_script(), false);
        case Page::xterm_script:
            return page_response(v, keep, r.head, "text/javascript; charset=utf-8", s.xterm_script,
                                 false);
        case Page::xterm_style:
            return page_response(v, keep, r.head, "text/css; charset=utf-8", s.xterm_style, false);
        case Page::status:
        case Page::status_json:
            // From what the board's thread last published: it is not asked.
            return status_answer({r.page, v, keep, r.head}, s.status, s.raffle, s.logons,
                                 *settings_, s.clock.wall_now());
        case Page::call:
        case Page::none:
            break;
        }
        return error_response(v, 404, "Not found");
    }

    // A call: a WebSocket upgrade sent to a name the board answers to, from
    // the board's own page (or a listed one); the board's thread gives it a
    // free line, and the connection is the caller's.
    void call(http::request<http::string_body> req) {
        Shared& s = *shared_;
        // The checks come while stream_ is still this session's, as a refusal is written to it by
        // send().
        if (!beast::websocket::is_upgrade(req))
            return send(error_response(req.version(), 400, "A WebSocket is expected here"));
        const std::string_view host = view(req[http::field::host]);
        if (!host_listed(host, s.call_origins.hosts, s.call_origins.port)) {
            refused("host " + std::string(host.substr(0, 100)));
            return send(error_response(req.version(), 403, "This board has no such name"));
        }
        if (!origin_allowed(view(req[http::field::origin]), s.call_origins)) {
            refused("origin " + std::string(view(req[http::field::origin]).substr(0, 100)));
            return send(error_response(req.version(), 403, "This page may not call the board"));
        }
        boost::system::error_code ignored;
        // Small writes go out at once instead of being held back for more data. If the option
        // cannot be set, the call goes on without it.
        beast::get_lowest_layer(stream_).socket().set_option(boost::asio::ip::tcp::no_delay(true),
                                                             ignored);
        // From here stream_ and counted_ are moved from, so no read or write may be started on
        // this session again. With none pending, it ends once the read handler that led here is
        // done.
        auto transport = std::make_shared<WebTransport<Stream>>(std::move(stream_), std::move(req),
                                                                std::move(counted_));
        // The post holds its own pointer to Shared and a copy of the address, since the session
        // may be gone before the board's loop gets to it.
        boost::asio::post(s.board_loop, [t = std::move(transport), &io = io_, shared = shared_,
                                         address = address_]() mutable {
            seat_call(std::move(t), io, *shared, address);
        });
    }

    // A call turned away for `why`: the refusal log is the board's.
    void refused(std::string why) {
        boost::asio::post(shared_->board_loop,
                          [shared = shared_, address = address_, why = std::move(why)] {
                              shared->parts.refusals.refused(address, "web call", why);
                          });
    }

    void send(Response res) {
        // Kept in a member because async_write reads it until its handler runs.
        response_ = std::move(res);
        if constexpr (std::is_same_v<Stream, Tls>) response_.set(HSTS_HEADER, HSTS_VALUE);
        auto self = this->shared_from_this();
        http::async_write(stream_, response_, [self](beast::error_code ec, std::size_t) {
            // The answer's own keep-alive decides, not the request's, so an answer that closes the
            // connection ends the loop even if the client wanted to go on.
            if (ec || !self->response_.keep_alive()) return self->shut();
            self->read();
        });
    }

    void shut() {
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().shutdown(
            boost::asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(stream_).close();
    }

    // A trusted proxy's request: its caller is the one the proxy names (the
    // proxy itself, with a line in the log, when its header is malformed).
    // False when that caller has too many requests under way already.
    bool take_caller(const http::request<http::string_body>& req) {
        std::string forwarded, x_forwarded_for;
        for (const auto& field : req) {
            std::string* to = field.name() == http::field::forwarded ? &forwarded
                              : beast::iequals(field.name_string(), "X-Forwarded-For")
                                  ? &x_forwarded_for
                                  : nullptr;
            if (to) *to += (to->empty() ? "" : ",") + std::string(view(field.value()));
        }
        const auto& trusted = settings_->trusted_proxies;
        const ForwardedFor f = forwarded_for(forwarded, x_forwarded_for, [&](std::string_view a) {
            return in_networks(trusted, a);
        });
        // A request with neither header also stays with the proxy, and is counted under the
        // proxy's own address.
        std::string caller = peer_;
        if (f.kind == ForwardedFor::Kind::address) caller = f.address;
        if (f.kind == ForwardedFor::Kind::malformed)
            shared_->malformed.malformed(peer_,
                                         forwarded.empty() ? "X-Forwarded-For" : "Forwarded");
        // Moves this connection's count to the caller. When that is refused, address_ keeps its
        // old value and on_read() answers 429.
        if (!counted_->as(caller)) return false;
        address_ = caller;
        return true;
    }

    Stream stream_;
    std::string peer_;
    std::string address_;  // the caller's: the peer, or the one a trusted proxy names
    bool proxied_;
    std::unique_ptr<OpenConnections::Counted> counted_;  // until the call's transport takes it
    boost::asio::io_context& io_;                        // the loop this runs on
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<const WebSettings> settings_;  // as the request came
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Response response_;
};

}  // namespace

void serve_http(boost::asio::ip::tcp::socket socket, std::string peer, bool proxied,
                std::unique_ptr<OpenConnections::Counted> counted, boost::asio::io_context& io,
                std::shared_ptr<Shared> shared) {
    if (shared->tls) {
        // The session must be made by make_shared, because start() calls shared_from_this(); once
        // start() returns, the pending handlers own it. The TLS context lives in Shared, which the
        // session holds.
        auto& tls = *shared->tls;
        std::make_shared<HttpSession<Tls>>(Tls(std::move(socket), tls), std::move(peer), proxied,
                                           std::move(counted), io, std::move(shared))
            ->start();
    } else {
        std::make_shared<HttpSession<Plain>>(Plain(std::move(socket)), std::move(peer), proxied,
                                             std::move(counted), io, std::move(shared))
            ->start();
    }
}

}  // namespace board::web
