/*
 * Swaps two function pointers in a board's host API and puts the old ones back on destruction, so
 * the board must outlive this object.
 */
#include "repeatable_generator.h"

namespace testing_support {

namespace {

void classic_seed(HostContext* h, unsigned seed) {
    h->host.random_state() = seed;
}

int classic_next(HostContext* h) {
    uint32_t& state = h->host.random_state();
    state = state * 1103515245u + 12345u;
    // After seed 1 the state is 1103527590, and dividing by 65536 gives 16838 as the first draw.
    return static_cast<int>((state / 65536u) % 32768u);
}

}  // namespace

RepeatableGenerator::RepeatableGenerator(board::Board& b)
    : api_(b.host_api()), old_seed_(api_.seed_random), old_next_(api_.next_random) {
    api_.seed_random = &classic_seed;
    api_.next_random = &classic_next;
}

RepeatableGenerator::~RepeatableGenerator() {
    api_.seed_random = old_seed_;
    api_.next_random = old_next_;
}

}  // namespace testing_support
