// The sysop's two full-screen editors: the Prize Editor (raffle and Quick
// Lumbola settings, form 42) and the Caller Editor (Call Award settings, form
// 43). Each is prepared and begun in one call; its done routine runs when the
// board ends the form.
#pragma once

#include <cstdint>

enum EditorMessage : int {
    MSG_FORM_NOT_USED = 26,  // the form could not be used or ended unexpectedly
    MSG_DISCARDED = 27,      // the sysop left without saving
    MSG_SAVED = 28,          // the settings were saved
};

constexpr int16_t PRIZE_FORM = 42;
constexpr int16_t CALLER_FORM = 43;
constexpr int16_t FULL_SCREEN_MODE = 1;

// editor_prepare, the answers from `settings` into the channel area.
void prepare_prize_editor(int16_t form, int16_t mode);
void prepare_caller_editor(int16_t form, int16_t mode);
// The done routines: store what the sysop changed, say how it went and hand
// the channel back to the module.
void prize_editor_done(int16_t saved);
void caller_editor_done(int16_t saved);
