// A record of Lumbola's player file naming `id`, the rest zero: one entry
// of that user, as tests fill the raffle with.
#pragma once

#include "records/store.h"
#include "store/players.h"

#include <cstring>
#include <string_view>

namespace testing_support {

inline board::records::Record player_entry(std::string_view id) {
    board::records::Record r(PLAYER_RECORD_LENGTH, 0);
    std::memcpy(r.data(), id.data(), id.size());
    return r;
}

}  // namespace testing_support
