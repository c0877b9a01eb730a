// The even draw among entries or callers: every index exactly equally likely,
// and the values it gives for fixed seeds of the classic generator.
#include "frame/module.h"
#include "test_board.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pearson's statistic of `draws` even draws among n, from a fixed seed.
double chi_square(int64_t n, int64_t draws) {
    seed_random(2024);
    std::vector<int64_t> counts(static_cast<std::size_t>(n), 0);
    for (int64_t i = 0; i < draws; ++i) {
        const int64_t v = random_index(n);
        if (v < 0 || v >= n)
            ADD_FAILURE() << "index " << v << " out of 0.." << n - 1;
        else
            ++counts[static_cast<std::size_t>(v)];
    }
    const double expected = static_cast<double>(draws) / static_cast<double>(n);
    double stat = 0;
    for (int64_t c : counts)
        stat +=
            (static_cast<double>(c) - expected) * (static_cast<double>(c) - expected) / expected;
    return stat;
}

}  // namespace

TEST(EvenDraw, NoIndexIsFavoured) {
    testing_support::StandaloneHost host;
    // Critical values at p = 0.001 for n - 1 degrees of freedom. r * n / 32768
    // gives a third of 24,576 indices double odds and 768 of 1,000 indices 33
    // values against 32: its statistic from these draws lies far past them
    // (about 55,000 and 1,600), an even draw's about n - 1.
    struct Case {
        int64_t n, draws;
        double critical;
    };
    for (const Case& c : {Case{24576, 245760, 25266}, Case{1000, 4000000, 1143}})
        EXPECT_LT(chi_square(c.n, c.draws), c.critical) << "n " << c.n;
}

TEST(EvenDraw, DrawsTheKnownValuesOfFixedSeeds) {
    testing_support::StandaloneHost host;
    // Seed 5 starts 18655, 8457; seed 99 starts 28592, 6333. Up to 32768 the
    // value is r / (32768 / n), r drawn again while at or past the last whole
    // run of 32768 / n values (seed 99's 28592 for 24,576); beyond, the same
    // 60-bit draw as random_below_wide.
    struct Case {
        unsigned seed;
        int64_t n;
        int64_t value;
    };
    const Case cases[] = {
        {5, 0, 0},          {5, 1, 0},          {5, 2, 1},
        {5, 3, 1},          {5, 10, 5},         {5, 1000, 582},
        {5, 24576, 18655},  {5, 32768, 18655},  {5, 40000, 23493},
        {99, 3, 2},         {99, 1000, 893},    {99, 24576, 6333},
        {99, 32768, 28592}, {99, 40000, 24104}, {99, 1000000000, 506064104},
    };
    for (const Case& c : cases) {
        seed_random(c.seed);
        EXPECT_EQ(random_index(c.n), c.value) << "seed " << c.seed << ", n " << c.n;
    }
}
