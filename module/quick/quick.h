// The Quick Lumbola: a timed draw among the callers on line, and the timers
// that feed it. All its state is `quick` (frame/module.h).
#pragma once

#include <cstdint>

enum QuickMessage : int {
    MSG_QUICK_WINNER = 22,
    MSG_QUICK_OTHERS = 23,
    MSG_QUICK_ADVERT = 24,
};

// How long quick_draw_tick waits before looking again while the Quick
// Lumbola is switched off.
constexpr int QUICK_OFF_RECHECK_SECONDS = 60;

void build_eligible_list();
int16_t draw_and_award();
void announce_winner();
