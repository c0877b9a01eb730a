#include "control/control_socket.h"

#include "control/commands.h"
#include "control/piece_stream.h"
#include "host/board.h"

#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace board::control {

// A connection's command, read on `front`. `who` is answered there from what
// the board last published; any other command goes to the board's loop.
class ControlSocket::Request : public std::enable_shared_from_this<Request> {
  public:
    Request(boost::asio::local::stream_protocol::socket s, ControlSocket& owner)
        : socket_(std::move(s)), owner_(owner) {}
    void start() {
        auto self = shared_from_this();
        boost::asio::async_read_until(socket_, request_, '\n',
                                      [self](boost::system::error_code ec, std::size_t) {
                                          if (!ec) self->read();
                                          if (ec == boost::asio::error::not_found)
                                              self->refuse_long();
                                      });
    }

  private:
    // A request that fills the buffer without its line end is answered, not
    // dropped: the client says why instead of "no answer".
    void refuse_long() {
        reply_ = end_lines(CommandResult{
            2, "", "a request longer than " + std::to_string(MAX_REQUEST >> 20) + " MiB\n"});
        auto self = shared_from_this();
        boost::asio::async_write(socket_, boost::asio::buffer(reply_),
                                 [self](boost::system::error_code, std::size_t) {});
    }

    void read() {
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
        if (!ok || args.empty() || args[0] != "who")
            return owner_.to_board(std::move(socket_), std::move(args), ok);
        reply_ = out_line(owner_.live_.published_who()) + end_lines(CommandResult{0, "", ""});
        auto self = shared_from_this();
        boost::asio::async_write(socket_, boost::asio::buffer(reply_),
                                 [self](boost::system::error_code, std::size_t) {});
    }

    boost::asio::local::stream_protocol::socket socket_;
    ControlSocket& owner_;
    // The longest request: room for 100 long RSA keys of `user set`.
    static constexpr std::size_t MAX_REQUEST = 2 * 1024 * 1024;
    boost::asio::streambuf request_{MAX_REQUEST};
    std::string reply_;
};

// One command, on the board's loop. Output that comes in pieces is read one
// piece per write, each when the one before has gone: the loop serves
// callers in between, and a slow reader holds back the reading instead of
// filling memory. Pieces read without the board go to a thread of their own
// instead (PieceStream): their writes would otherwise follow each other
// within one turn of the loop for as long as the reader keeps up, and the
// callers' replies wait for its end.
class ControlSocket::Session : public std::enable_shared_from_this<Session> {
  public:
    Session(boost::asio::local::stream_protocol::socket s, ControlSocket& owner,
            std::vector<std::string> args, bool ok)
        : socket_(std::move(s)), owner_(owner), args_(std::move(args)), ok_(ok) {}
    // Ends a streaming answer (at its end, or at once): the thread is joined,
    // and the socket closes once nothing else holds the session.
    void end_stream() {
        stream_.reset();
        self_.reset();
    }

    void answer() {
        // A command may open a record file, which cannot be done inside the
        // transaction of this loop turn's calls: they are committed first.
        owner_.board_.commit_group();
        result_ = ok_ ? run_command(owner_.board_, &owner_.live_, args_)
                      : CommandResult{2, "", "bad request\n"};
        reply_ = out_line(result_.out);
        if (result_.more && result_.more->stands_apart()) {
            stream();
            return;
        }
        send_next();
    }

  private:
    // The rest of the answer goes out from a thread; the session keeps
    // itself until the thread is done and the loop has heard of it.
    void stream() {
        self_ = shared_from_this();
        std::weak_ptr<Session> weak = self_;
        auto done = [weak, executor = socket_.get_executor()] {
            boost::asio::post(executor, [weak] {
                if (auto s = weak.lock()) s->end_stream();
            });
        };
        stream_ = std::make_unique<PieceStream>(socket_.native_handle(), std::move(reply_),
                                                std::move(result_), std::move(done));
        owner_.streaming(self_);
    }

    // Sends what is in reply_ with the next piece, or the end of the answer.
    void send_next() {
        if (result_.more) {
            std::string piece;
            Result<bool> more = result_.more->next(piece);
            reply_ += out_line(piece);
            if (!more) {
                result_.status = 1;
                result_.err += more.error() + "\n";
            }
            if (!more || !*more) result_.more.reset();  // the file is let go at once
        }
        const bool last = !result_.more;
        if (last) reply_ += end_lines(result_);
        auto self = shared_from_this();
        boost::asio::async_write(socket_, boost::asio::buffer(reply_),
                                 [self, last](boost::system::error_code ec, std::size_t) {
                                     if (ec || last) return;
                                     self->reply_.clear();
                                     self->send_next();
                                 });
    }

    boost::asio::local::stream_protocol::socket socket_;
    ControlSocket& owner_;
    std::vector<std::string> args_;
    bool ok_;
    CommandResult result_;
    std::string reply_;
    std::unique_ptr<PieceStream> stream_;
    std::shared_ptr<Session> self_;  // while stream_ runs
};

ControlSocket::ControlSocket(boost::asio::io_context& loop, boost::asio::io_context& front,
                             Board& board, LiveBoard& live)
    : loop_(loop), front_(front), acceptor_(front), board_(board), live_(live) {}

ControlSocket::~ControlSocket() {
    stop();
    end_streams();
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
    end_streams();
    if (stopped_) return;
    stopped_ = true;
    if (&front_ == &loop_)
        close_front();
    else
        boost::asio::post(front_, [this] { close_front(); });
    std::error_code fs_ec;
    if (!path_.empty()) std::filesystem::remove(path_, fs_ec);
}

void ControlSocket::close_front() {
    front_closed_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
}

void ControlSocket::accept() {
    acceptor_.async_accept(
        [this](boost::system::error_code ec, boost::asio::local::stream_protocol::socket s) {
            if (front_closed_) return;
            if (!ec) std::make_shared<Request>(std::move(s), *this)->start();
            accept();
        });
}

void ControlSocket::to_board(boost::asio::local::stream_protocol::socket socket,
                             std::vector<std::string> args, bool ok) {
    boost::system::error_code ec;
    const int fd = socket.release(ec);
    if (ec) return;
    boost::asio::post(loop_, [this, fd, args = std::move(args), ok]() mutable {
        boost::asio::local::stream_protocol::socket s(loop_);
        boost::system::error_code assigned;
        s.assign(boost::asio::local::stream_protocol(), fd, assigned);
        if (assigned) {
            ::close(fd);
            return;
        }
        if (stopped_) return;
        std::make_shared<Session>(std::move(s), *this, std::move(args), ok)->answer();
    });
}

void ControlSocket::streaming(const std::shared_ptr<Session>& session) {
    std::erase_if(streams_, [](const std::weak_ptr<Session>& s) { return s.expired(); });
    streams_.push_back(session);
    if (stopped_) end_streams();
}

void ControlSocket::end_streams() {
    for (const std::weak_ptr<Session>& weak : std::exchange(streams_, {}))
        if (auto s = weak.lock()) s->end_stream();
}

}  // namespace board::control
