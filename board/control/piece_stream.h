// The rest of a control-socket answer whose pieces are read without the board
// (PiecedOutput::stands_apart), read and written to the sysop's socket on a
// thread of its own: the event loop only starts it and hears when it is done,
// and serves its callers all the while. Each piece is written in full before
// the next is read, so a slow reader holds the reading back and the memory
// stays at one piece.
#pragma once

#include "control/commands.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace board::control {

class PieceStream {
  public:
    // Writes `head` (the answer's lines so far) to `fd`, then each piece of
    // `result.more` as an "out" line, then the answer's "err" and "exit"
    // lines. `fd` stays the caller's and open until this is destroyed; the
    // caller writes nothing to it meanwhile. `done` is called on the thread
    // when it ends: at the end of the answer, when the reader has gone, or
    // when stopped.
    PieceStream(int fd, std::string head, CommandResult result, std::function<void()> done);
    // Stops the thread, at once where it waits for the reader, and joins it.
    ~PieceStream();
    PieceStream(const PieceStream&) = delete;
    PieceStream& operator=(const PieceStream&) = delete;

  private:
    void run(std::string head);
    // False when the reader has gone or the stream is stopped.
    bool write_all(const std::string& bytes);

    int fd_;
    int stop_fd_;  // an eventfd, readable once stopped
    CommandResult result_;
    std::function<void()> done_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The answer's lines: standard output ("out HEX", none for no text) and the
// end ("err HEX", "exit N").
std::string out_line(const std::string& text);
std::string end_lines(const CommandResult& result);

}  // namespace board::control
