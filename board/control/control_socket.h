// The control socket of a running server (DATA/control.sock, the owner's
// only): each connection is one command of the command line, answered from
// the live board.
//
// A request is the command's words, hex-encoded, on one line. The answer is
// "out HEX" lines (standard output, in pieces), "err HEX" and "exit N".
#pragma once

#include "core/result.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>

#include <filesystem>
#include <memory>
#include <vector>

namespace board {
class Board;
}

namespace board::control {

class LiveBoard;

class ControlSocket {
  public:
    ControlSocket(boost::asio::io_context& loop, Board& board, LiveBoard& live);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Makes the socket at `path` (a stale one is replaced) and takes commands.
    Status listen(const std::filesystem::path& path);
    // Takes no more commands, ends the answers still streaming (their
    // threads joined) and removes the socket.
    void stop();

  private:
    class Session;
    void accept();
    // A session now streams its answer on a thread (piece_stream.h).
    void streaming(const std::shared_ptr<Session>& session);
    void end_streams();

    boost::asio::local::stream_protocol::acceptor acceptor_;
    Board& board_;
    LiveBoard& live_;
    std::filesystem::path path_;
    bool stopped_ = false;
    std::vector<std::weak_ptr<Session>> streams_;
};

}  // namespace board::control
