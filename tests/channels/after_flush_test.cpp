// Output waiting for the WAL's flush: it leaves in order once its flush is
// done, and never reaches the next caller of a line.
#include "channels/after_flush.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using board::channels::AfterFlush;
using Delivered = std::vector<std::pair<int, std::string>>;

Delivered release(AfterFlush& waiting, std::uint64_t flushed) {
    Delivered out;
    waiting.release(flushed, [&](int ch, std::string_view bytes) { out.emplace_back(ch, bytes); });
    return out;
}

TEST(AfterFlush, LeavesInOrderOnceItsFlushIsDone) {
    AfterFlush waiting;
    waiting.hold(1, 0, "a1");
    waiting.hold(1, 3, "b1");
    waiting.hold(2, 0, "a2");
    waiting.hold(3, 3, "b3");
    EXPECT_TRUE(release(waiting, 0).empty());
    EXPECT_EQ(release(waiting, 1), (Delivered{{0, "a1"}, {3, "b1"}}));
    EXPECT_TRUE(waiting.holds(0));
    // A flush covers every commit before it: flush 3 done releases 2 as well.
    EXPECT_EQ(release(waiting, 3), (Delivered{{0, "a2"}, {3, "b3"}}));
    EXPECT_FALSE(waiting.holds(0));
    EXPECT_FALSE(waiting.holds(3));
    EXPECT_TRUE(waiting.empty());
}

TEST(AfterFlush, AGoneCallersOutputReachesNobodyAndMovesWithASeat) {
    AfterFlush waiting;
    waiting.hold(1, 2, "for the caller who hangs up");
    waiting.hold(1, 5, "for the caller of the hall");
    waiting.hold(1, 1, "for line 1");
    waiting.drop(2);
    EXPECT_FALSE(waiting.holds(2));
    // The hall's caller (channel 5) takes line 1; line 1's caller goes to 5.
    waiting.swap(5, 1);
    EXPECT_TRUE(waiting.holds(5));
    EXPECT_TRUE(waiting.holds(1));
    EXPECT_EQ(release(waiting, 1),
              (Delivered{{1, "for the caller of the hall"}, {5, "for line 1"}}));
    EXPECT_FALSE(waiting.holds(1));
    EXPECT_FALSE(waiting.holds(7));
    EXPECT_FALSE(waiting.holds(-1));
}

}  // namespace
