/*
 * Holds two clients for the board's web side: single HTTP requests and a WebSocket session that
 * behaves like a terminal. Both open their socket through open_from(). There is no background
 * thread, so asynchronous work advances only while a call runs the io_context. In WsClient,
 * read_one() is the one place that reads; expect() and closed_by_board() call it repeatedly, and
 * ended_ tells them all that the connection is over.
 */
#include "ws_client.h"

#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>

namespace testing_support {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {
// A socket bound to `source` and connected to 127.0.0.1:port.
bool open_from(tcp::socket& socket, const std::string& source, int port, int receive_buffer = 0) {
    // Each step runs only while ec is clear, so the first failure skips the rest and becomes the
    // result.
    boost::system::error_code ec;
    socket.open(tcp::v4(), ec);
    // Before the connect, so that the window the board sees is this small.
    if (!ec && receive_buffer > 0)
        socket.set_option(boost::asio::socket_base::receive_buffer_size(receive_buffer), ec);
    // Port 0 lets the system choose the local port.
    if (!ec) socket.bind(tcp::endpoint(boost::asio::ip::make_address(source), 0), ec);
    if (!ec)
        socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"),
                                     static_cast<unsigned short>(port)),
                       ec);
    return !ec;
}
}  // namespace

// Sends raw exactly as given, so a test can also send requests that a proper client would not. On
// any failure the answer comes back as it was default-made, without an exception for network
// errors.
HttpAnswer http_request(int port, const std::string& raw, std::chrono::milliseconds timeout) {
    boost::asio::io_context loop;
    tcp::socket socket(loop);
    HttpAnswer answer;
    if (!open_from(socket, "127.0.0.1", port)) return answer;
    beast::tcp_stream stream(std::move(socket));
    // One deadline covers the write and the read together, since it is not renewed between them.
    stream.expires_after(timeout);
    bool done = false;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raised to 64 MiB, because the parser's default limit would reject large bodies.
    parser.body_limit(64u << 20);
    // An answer to HEAD may state a Content-Length but carries no body; without this the parser
    // would wait for bytes that do not come.
    parser.skip(raw.starts_with("HEAD "));
    boost::asio::async_write(
        stream, boost::asio::buffer(raw), [&](beast::error_code ec, std::size_t) {
            if (ec) {
                done = true;
                return;
            }
            // Started from the write's handler, so the answer is read only after the whole request
            // went out. The buffers are locals, which is fine because loop.run() returns only when
            // both handlers are done.
            http::async_read(stream, buffer, parser, [&](beast::error_code rec, std::size_t) {
                done = true;
                if (rec) return;
                const auto& res = parser.get();
                answer.status = static_cast<int>(res.result_int());
                for (const auto& field : res) {
                    std::string name(field.name_string());
                    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
                        return static_cast<char>(std::tolower(c));
                    });
                    // Names are stored in lower case, so tests look up "content-type" whatever the
                    // board sent; of a repeated header the last value stays.
                    answer.headers[name] = std::string(field.value());
                }
                answer.body = res.body();
            });
        });
    loop.run();
    (void)done;
    return answer;
}

HttpAnswer http_get(int port, const std::string& path, const std::string& method) {
    return http_request(port, method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                  std::to_string(port) + "\r\nConnection: close\r\n\r\n");
}

WsClient::~WsClient() {
    close();
}

bool WsClient::connect(int port, std::optional<std::string> origin, const std::string& source) {
    close();
    // An io_context that ran out of work stays stopped until it is restarted.
    loop_.restart();
    ended_ = false;
    reading_ = false;
    refused_status_ = 0;
    tcp::socket socket(loop_);
    if (!open_from(socket, source, port, receive_buffer_)) return false;
    ws_.emplace(beast::tcp_stream(std::move(socket)));
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // Without a given origin the board's own address is used, as a page it served would send; an
    // empty string leaves the Origin header out.
    const std::string from = origin.value_or("http://" + host);
    ws_->set_option(
        websocket::stream_base::decorator([from, headers = headers_](websocket::request_type& req) {
            if (!from.empty()) req.set(http::field::origin, from);
            for (const auto& [name, value] : headers)
                req.insert(name, value);
        }));
    ws_->read_message_max(64u << 20);
    websocket::response_type res;
    beast::get_lowest_layer(*ws_).expires_after(timeout_);
    boost::system::error_code ec;
    ws_->handshake(res, host, "/ws", ec);
    if (ec) {
        // When the board declines the upgrade, its HTTP status is kept for the test, and with no
        // stream left the send and read calls return false.
        refused_status_ = static_cast<int>(res.result_int());
        ws_.reset();
        return false;
    }
    // Lifts the deadline so that it cannot cut off later reads, whose waits are set by read_one().
    beast::get_lowest_layer(*ws_).expires_never();
    return true;
}

bool WsClient::send_keys(std::string_view keys) {
    if (!ws_ || ended_) return false;
    boost::system::error_code ec;
    ws_->text(true);
    ws_->write(boost::asio::buffer(keys.data(), keys.size()), ec);
    return !ec;
}

bool WsClient::send_binary(std::string_view bytes) {
    if (!ws_ || ended_) return false;
    boost::system::error_code ec;
    ws_->binary(true);
    ws_->write(boost::asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
}

// Sizes travel as a binary message and keys as text: send_size(80, 24) sends "size 80 24".
bool WsClient::send_size(int cols, int rows) {
    return send_binary("size " + std::to_string(cols) + " " + std::to_string(rows));
}

// Returns true when a read finished, even if it finished with an error; ended_ tells the two
// apart. A read that outlasts the timeout is left pending and picked up by the next call.
bool WsClient::read_one(std::chrono::milliseconds timeout) {
    if (!ws_ || ended_) return false;
    // A WebSocket stream allows only one read at a time, so a pending one must not be joined by a
    // second.
    if (!reading_) {
        reading_ = true;
        ws_->async_read(in_, [this](beast::error_code ec, std::size_t) {
            reading_ = false;
            if (ec) {
                ended_ = true;
                return;
            }
            const std::string got = beast::buffers_to_string(in_.data());
            in_.consume(in_.size());
            text_.add(got);
            transcript_ += got;
        });
    }
    loop_.restart();
    // Returns early once the read completes, as the loop then has no work left.
    loop_.run_for(timeout);
    return !reading_;
}

bool WsClient::expect(std::string_view token, std::chrono::milliseconds timeout) {
    return text_.wait_for(token, timeout, [this](std::chrono::milliseconds left) {
        if (ended_) return false;
        // The result is ignored because a read that timed out is not an end; wait_for() keeps the
        // deadline itself.
        read_one(left);
        return !ended_;
    });
}

bool WsClient::closed_by_board(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // With a zero timeout this returns false without reading, unless the end was already seen.
        if (left <= 0ms) return false;
        read_one(left);
    }
    return true;
}

void WsClient::close() {
    if (!ws_) return;
    boost::system::error_code ec;
    // Closes the socket directly, without a WebSocket closing handshake, so it does not wait for
    // the board.
    beast::get_lowest_layer(*ws_).socket().close(ec);
    loop_.restart();
    // Must come before ws_.reset(): the cancelled read's handler runs while the stream it belongs
    // to still exists, and it clears reading_.
    loop_.poll();  // the read, if one is pending, ends here
    ws_.reset();
    ended_ = true;
}

std::string WsClient::excerpt() const {
    return transcript_.size() > 600 ? "..." + transcript_.substr(transcript_.size() - 600)
                                    : transcript_;
}

}  // namespace testing_support
