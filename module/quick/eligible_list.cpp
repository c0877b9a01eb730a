#include "frame/module.h"
#include "quick/channel_walk.h"
#include "quick/quick.h"

void build_eligible_list() {
    int16_t n = 0;
    walk_active_channels([&] {
        // The list has room for every channel the board can have.
        if (other_has_key(options.quick_exclusion_key) == 0 && n < MAX_CHANNELS)
            quick.eligible[n++] = other_channel;
    });
    quick.eligible_count = n;
}
