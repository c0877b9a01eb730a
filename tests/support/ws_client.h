// A caller of the board's web front end, as the terminal page is: a
// WebSocket to /ws (Boost.Beast, on a loop of its own), keys as text
// messages, the window size as the page's binary control message. Also a
// plain HTTP request, for the pages.
#pragma once

#include "text_wait.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

struct HttpAnswer {
    int status = 0;                              // 0: no answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// One request to 127.0.0.1:port, `raw` as it goes on the wire (no answer
// read when `raw` is cut short); the answer, or status 0 on time-out.
HttpAnswer http_request(int port, const std::string& raw, std::chrono::milliseconds timeout = 10s);
HttpAnswer http_get(int port, const std::string& path, const std::string& method = "GET");

class WsClient {
  public:
    explicit WsClient(std::chrono::milliseconds timeout = 10s) : timeout_(timeout) {}
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // Opens /ws on 127.0.0.1:port from `source`; `origin` nullopt: the page's
    // own ("http://127.0.0.1:PORT"), "" none at all. False when the board
    // refused: refused_status() says how.
    bool connect(int port, std::optional<std::string> origin = std::nullopt,
                 const std::string& source = "127.0.0.1");
    int refused_status() const { return refused_status_; }
    // The socket's receive buffer for the next connect (0: the system's):
    // a small one makes a caller who does not read back up the board soon.
    void set_receive_buffer(int bytes) { receive_buffer_ = bytes; }
    // A header the next connects send with the upgrade, as a proxy adds
    // X-Forwarded-For; one name may come more than once.
    void add_header(std::string name, std::string value) {
        headers_.emplace_back(std::move(name), std::move(value));
    }

    bool send_keys(std::string_view keys);
    bool send_line(std::string_view text) { return send_keys(std::string(text) + "\r"); }
    bool send_size(int cols, int rows);
    bool send_binary(std::string_view bytes);
    // Reads until `token` shows in the text; that text, token included, is
    // consumed. False on time-out or the end of the connection.
    bool expect(std::string_view token) { return expect(token, timeout_); }
    bool expect(std::string_view token, std::chrono::milliseconds timeout);
    // Reads until the board ends the call; false on time-out.
    bool closed_by_board(std::chrono::milliseconds timeout = 10s);
    void close();

    const std::string& transcript() const { return transcript_; }
    std::string excerpt() const;  // the last of the transcript, for messages

  private:
    // One message or the end; false on time-out.
    bool read_one(std::chrono::milliseconds timeout);

    std::chrono::milliseconds timeout_;
    boost::asio::io_context loop_;
    std::optional<boost::beast::websocket::stream<boost::beast::tcp_stream>> ws_;
    boost::beast::flat_buffer in_;
    bool reading_ = false;
    bool ended_ = false;
    int refused_status_ = 0;
    int receive_buffer_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    TextWait text_;           // received, not consumed
    std::string transcript_;  // all received
};

}  // namespace testing_support
