#include "control/control_socket.h"

#include "control/commands.h"
#include "host/board.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/un.h>

namespace board::control {

namespace {

// One command. Output that comes in pieces is read one piece per write, each
// when the one before has gone: the loop serves callers in between, and a
// slow reader holds back the reading instead of filling memory.
class ControlSession : public std::enable_shared_from_this<ControlSession> {
  public:
    ControlSession(boost::asio::local::stream_protocol::socket s, Board& board, LiveBoard& live)
        : socket_(std::move(s)), board_(board), live_(live) {}
    void start() {
        auto self = shared_from_this();
        boost::asio::async_read_until(socket_, request_, '\n',
                                      [self](boost::system::error_code ec, std::size_t) {
                                          if (!ec) self->answer();
                                      });
    }

  private:
    void answer() {
        // A command may open a record file, which cannot be done inside the
        // transaction of this loop turn's calls: they are committed first.
        board_.commit_group();
        std::istream in(&request_);
        std::string line;
        std::getline(in, line);
        std::vector<std::string> args;
        std::istringstream words(line);
        bool ok = true;
        for (std::string w; words >> w;) {
            std::string arg;
            ok = ok && from_hex(w, arg);
            args.push_back(arg);
        }
        result_ = ok ? run_command(board_, &live_, args) : CommandResult{2, "", "bad request\n"};
        reply_.clear();
        add_out(result_.out);
        send_next();
    }

    void add_out(const std::string& text) {
        if (!text.empty()) reply_ += "out " + to_hex(text) + "\n";
    }

    // Sends what is in reply_ with the next piece, or the end of the answer.
    void send_next() {
        if (result_.more) {
            std::string piece;
            Result<bool> more = result_.more->next(piece);
            add_out(piece);
            if (!more) {
                result_.status = 1;
                result_.err += more.error() + "\n";
            }
            if (!more || !*more) result_.more.reset();  // the file is let go at once
        }
        const bool last = !result_.more;
        if (last)
            reply_ +=
                "err " + to_hex(result_.err) + "\nexit " + std::to_string(result_.status) + "\n";
        auto self = shared_from_this();
        boost::asio::async_write(socket_, boost::asio::buffer(reply_),
                                 [self, last](boost::system::error_code ec, std::size_t) {
                                     if (ec || last) return;
                                     self->reply_.clear();
                                     self->send_next();
                                 });
    }

    boost::asio::local::stream_protocol::socket socket_;
    Board& board_;
    LiveBoard& live_;
    boost::asio::streambuf request_{64 * 1024};
    CommandResult result_;
    std::string reply_;
};

}  // namespace

ControlSocket::ControlSocket(boost::asio::io_context& loop, Board& board, LiveBoard& live)
    : acceptor_(loop), board_(board), live_(live) {}

ControlSocket::~ControlSocket() {
    stop();
}

Status ControlSocket::listen(const std::filesystem::path& path) {
    if (path.string().size() >= sizeof(sockaddr_un::sun_path))
        return failure(path.string() + ": path too long for a control socket");
    std::error_code fs_ec;
    std::filesystem::remove(path, fs_ec);
    boost::system::error_code ec;
    const mode_t old_mask = umask(0077);  // the socket is the owner's only
    acceptor_.open(boost::asio::local::stream_protocol(), ec);
    if (!ec) acceptor_.bind(boost::asio::local::stream_protocol::endpoint(path.string()), ec);
    if (!ec) acceptor_.listen(16, ec);
    umask(old_mask);
    if (ec) return failure(path.string() + ": " + ec.message());
    path_ = path;
    accept();
    return {};
}

void ControlSocket::stop() {
    if (stopped_) return;
    stopped_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
    std::error_code fs_ec;
    if (!path_.empty()) std::filesystem::remove(path_, fs_ec);
}

void ControlSocket::accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code ec, boost::asio::local::stream_protocol::socket s) {
            if (stopped_) return;
            if (!ec) std::make_shared<ControlSession>(std::move(s), board_, live_)->start();
            accept();
        });
}

}  // namespace board::control
