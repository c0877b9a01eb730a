// How a line's transport, on an I/O thread, hands something to its line on
// the board's thread: sent with the rest of its loop's turn, and dropped when
// the line has gone meanwhile.
#pragma once

#include "lines/io_threads.h"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <utility>

namespace board::lines {

template <class Line> class ToBoard {
  public:
    // `loop`: the transport's, one of `threads`.
    ToBoard(IoThreads& threads, boost::asio::io_context& loop, std::weak_ptr<Line> line)
        : threads_(&threads), loop_(&loop), line_(std::move(line)) {}

    // Runs `f(line)` on the board's thread, if the line is still there.
    template <class F> void operator()(F&& f) const {
        threads_->to_board(*loop_, [line = line_, f = std::forward<F>(f)]() mutable {
            if (auto l = line.lock()) f(*l);
        });
    }

  private:
    IoThreads* threads_;
    boost::asio::io_context* loop_;
    std::weak_ptr<Line> line_;
};

}  // namespace board::lines
