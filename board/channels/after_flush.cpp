/*
 * Queues output pieces tagged with a flush number and a channel, and keeps a count per channel so
 * that holds() need not search the queue. hold() appends, and release() takes from the front as
 * flushes complete.
 */
#include "channels/after_flush.h"

#include <algorithm>
#include <utility>

namespace board::channels {

std::uint32_t& AfterFlush::count(int channel) {
    const auto index = static_cast<std::size_t>(channel);
    if (index >= counts_.size()) counts_.resize(index + 1, 0);
    return counts_[index];
}

void AfterFlush::hold(std::uint64_t flush, int channel, std::string bytes) {
    if (bytes.empty() || channel < 0) return;
    pieces_.push_back({flush, channel, std::move(bytes)});
    ++count(channel);
}

void AfterFlush::release(std::uint64_t flushed,
                         const std::function<void(int, std::string_view)>& deliver) {
    // Stops at the first piece still waiting, so flush numbers must be held in rising order: with
    // pieces for 4, 4 and 5, a release at 4 delivers two.
    while (!pieces_.empty() && pieces_.front().flush <= flushed) {
        // The piece leaves the queue and the count before `deliver` runs, so holds() no longer
        // reports it by then.
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        // A channel dropped meanwhile leaves no piece behind (drop()).
        --count(piece.channel);
        deliver(piece.channel, piece.bytes);
    }
}

bool AfterFlush::holds(int channel) const {
    const auto index = static_cast<std::size_t>(channel);
    return channel >= 0 && index < counts_.size() && counts_[index] != 0;
}

void AfterFlush::drop(int channel) {
    if (!holds(channel)) return;
    std::erase_if(pieces_, [&](const Piece& p) { return p.channel == channel; });
    count(channel) = 0;
}

void AfterFlush::swap(int a, int b) {
    if (!holds(a) && !holds(b)) return;
    for (Piece& p : pieces_) {
        // The else matters: a second plain test would send a piece just moved from `a` to `b`
        // straight back.
        if (p.channel == a)
            p.channel = b;
        else if (p.channel == b)
            p.channel = a;
    }
    std::swap(count(a), count(b));
}

}  // namespace board::channels
