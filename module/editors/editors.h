// The sysop's two full-screen editors: the Prize Editor (raffle and Quick
// Lumbola settings, form 42) and the Caller Editor (Call Award settings, form
// 43). Each is opened in one call on the live settings; its done routine runs
// when the board ends the form.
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

struct EditorForm;
const EditorForm& prize_editor();
const EditorForm& caller_editor();

// Prepares the form with the answers of `settings`, titles it and begins it.
void open_editor(const EditorForm& form);
