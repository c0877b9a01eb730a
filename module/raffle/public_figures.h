// What the raffle tells the board for its public status page. The module
// pushes its figures after a change rather than being asked for them: the
// board keeps them in the call that changed them (a call rolled back shows
// nothing of it) and answers every visitor from what it holds, without a
// call of the module per page.
#pragma once

#include <cstdint>

// The figures as `settings` and the player file stand now. Called wherever
// the settings record is written (store/settings.cpp), at the start and when
// entries go with a deleted account. The board writes nothing for figures
// that have not changed.
void publish_public_figures();
// One draw held: the winner, the entries drawn among and the jackpot paid.
// Called before the raffle's settings are reset for the next one.
void publish_held_draw(const char* winner, int32_t entries, int32_t jackpot);
