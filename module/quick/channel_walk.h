// The walk over the host's channel table.
#pragma once

#include "frame/module.h"

template <class F> void walk_active_channels(F fn) {
    other_entry = channel_table;
    for (other_channel = 0; other_channel < channel_count; ++other_channel, ++other_entry) {
        if (is_active_class(other_entry->channel_class())) fn();
    }
}
