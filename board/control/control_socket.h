// The control socket of a running server (DATA/control.sock, the owner's
// only): each connection is one command of the command line, answered from
// the live board. Connections are taken and their command read off the
// board's thread; `who` is answered there too, from the lines as the board
// last published them, so that it does not wait for a long call. Every other
// command runs on the board's thread.
//
// A request is the command's words, hex-encoded, on one line. The answer is
// "out HEX" lines (standard output, in pieces), "err HEX" and "exit N".
#pragma once

#include "core/result.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace board {
class Board;
}

namespace board::control {

class LiveBoard;

class ControlSocket {
  public:
    // `loop`: the board's; `front`: where connections are taken (an I/O
    // thread's loop, or the board's own).
    ControlSocket(boost::asio::io_context& loop, boost::asio::io_context& front, Board& board,
                  LiveBoard& live);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    // Makes the socket at `path` (a stale one is replaced) and takes commands.
    Status listen(const std::filesystem::path& path);
    // Takes no more commands, ends the answers still streaming (their
    // threads joined) and removes the socket.
    void stop();

  private:
    class Request;  // on `front`: reads the command
    class Session;  // on the board's loop: answers it
    void accept();
    // On `front`: the command goes to the board's loop with its connection.
    void to_board(boost::asio::local::stream_protocol::socket socket, std::vector<std::string> args,
                  bool ok);
    void close_front();
    // A session now streams its answer on a thread (piece_stream.h).
    void streaming(const std::shared_ptr<Session>& session);
    void end_streams();

    boost::asio::io_context& loop_;
    boost::asio::io_context& front_;
    boost::asio::local::stream_protocol::acceptor acceptor_;  // on `front`
    Board& board_;
    LiveBoard& live_;
    std::filesystem::path path_;
    bool stopped_ = false;       // the board's thread
    bool front_closed_ = false;  // `front`'s thread
    std::vector<std::weak_ptr<Session>> streams_;
};

}  // namespace board::control
