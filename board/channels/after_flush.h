// Output that a commit released but that waits for the flush of the WAL that
// covers the commit (records::WalFlusher): the callers see what a call did
// only once it is on the disk. Pieces leave in the order they came, so a
// line's later output never overtakes its earlier.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board::channels {

class AfterFlush {
  public:
    // `bytes` for `channel`, to go once flush number `flush` is done.
    void hold(std::uint64_t flush, int channel, std::string bytes);
    // Hands every piece whose flush is done to `deliver`, in order.
    void release(std::uint64_t flushed,
                 const std::function<void(int channel, std::string_view bytes)>& deliver);
    // Whether anything waits for `channel`.
    bool holds(int channel) const;
    // The line's caller has gone: nothing of its output may reach the next.
    void drop(int channel);
    // Two channels change places (a caller of the hall takes a line).
    void swap(int a, int b);
    bool empty() const { return pieces_.empty(); }

  private:
    struct Piece {
        std::uint64_t flush;
        int channel;
        std::string bytes;
    };
    std::uint32_t& count(int channel);

    std::deque<Piece> pieces_;
    std::vector<std::uint32_t> counts_;  // pieces per channel
};

}  // namespace board::channels
