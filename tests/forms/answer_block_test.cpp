// Answer blocks are read and written within the area they are given.
#include "forms/answer_block.h"

#include <gtest/gtest.h>

#include <cstring>

using board::forms::Answers;

namespace {
const char BLOCK[] = "A=1\0NAME=Bob\0NOEQUALS\0EMPTY=\0";  // the array's own zero ends it
}

TEST(AnswerBlock, ReadsEntriesUpToTheEmptyText) {
    Answers a = board::forms::read_answer_block(BLOCK, sizeof BLOCK);
    EXPECT_EQ(a, (Answers{{"A", "1"}, {"NAME", "Bob"}, {"EMPTY", ""}}));
}

TEST(AnswerBlock, ReadingStopsAtTheEndOfTheArea) {
    // No terminator inside the area: the cut-off entry is not taken.
    Answers a = board::forms::read_answer_block(BLOCK, 10);  // ends inside "NAME=Bob"
    EXPECT_EQ(a, (Answers{{"A", "1"}}));
}

struct WriteCase {
    std::size_t size;
    std::size_t written;
    std::string bytes;  // the area afterwards
};

class WriteBlock : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteBlock, WritesWholeEntriesThatFitAndEndsTheBlock) {
    std::string area(GetParam().size + 4, '#');  // guard bytes behind the area
    const Answers answers{{"A", "1"}, {"NAME", "Bob"}};
    EXPECT_EQ(board::forms::write_answer_block(area.data(), GetParam().size, answers),
              GetParam().written);
    EXPECT_EQ(area, GetParam().bytes + "####");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WriteBlock,
    ::testing::Values(WriteCase{15, 2, std::string("A=1\0NAME=Bob\0\0\0", 15)},
                      WriteCase{14, 2, std::string("A=1\0NAME=Bob\0\0", 14)},
                      WriteCase{13, 1, std::string(13, '\0').replace(0, 3, "A=1")},
                      WriteCase{5, 1, std::string("A=1\0\0", 5)},
                      WriteCase{4, 0, std::string(4, '\0')}, WriteCase{0, 0, ""}));

TEST(AnswerBlock, CopyIsBoundedByTheAreaAndTheSource) {
    char area[10];
    std::memset(area, '#', sizeof area);
    board::forms::copy_answer_block(area, sizeof area, BLOCK, sizeof BLOCK);
    EXPECT_EQ(std::string(area, sizeof area), std::string("A=1\0\0\0\0\0\0\0", 10));

    char big[64];
    board::forms::copy_answer_block(big, sizeof big, BLOCK, 9);  // the source ends early
    EXPECT_EQ(board::forms::read_answer_block(big, sizeof big), (Answers{{"A", "1"}}));
    board::forms::copy_answer_block(big, sizeof big, BLOCK, sizeof BLOCK);
    EXPECT_EQ(board::forms::read_answer_block(big, sizeof big).size(), 3u);
}
