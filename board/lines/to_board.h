// How a line's transport, on an I/O thread, hands something to its line on
// the board's thread: posted to the board's loop, and dropped when the line
// has gone meanwhile.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <memory>
#include <utility>

namespace board::lines {

template <class Line> class ToBoard {
  public:
    ToBoard(boost::asio::io_context& loop, std::weak_ptr<Line> line)
        : loop_(&loop), line_(std::move(line)) {}

    // Runs `f(line)` on the board's thread, if the line is still there.
    template <class F> void operator()(F&& f) const {
        boost::asio::post(*loop_, [line = line_, f = std::forward<F>(f)]() mutable {
            if (auto l = line.lock()) f(*l);
        });
    }

  private:
    boost::asio::io_context* loop_;
    std::weak_ptr<Line> line_;
};

}  // namespace board::lines
