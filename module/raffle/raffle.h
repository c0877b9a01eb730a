// The raffle's member menu, its status display, the access check that logon
// and logoff share, and the daily draw.
#pragma once

#include <cstdint>

// Dialogue states of a channel inside the module.
enum Substate : uint16_t {
    SUB_START = 0,        // just arrived, or an action just finished
    SUB_MEMBER_MENU = 1,  // the status was shown; E or X expected
    SUB_SYSOP_MENU = 2,   // the sysop menu was shown; 1, 2, 3 or X expected
};

// Messages of quendril.mcv used by the raffle.
enum RaffleMessage : int {
    MSG_SYSOP_MENU = 25,
    MSG_ALREADY_ENTERED = 29,
    MSG_CANNOT_PAY = 30,
    MSG_ENTRY_BOUGHT = 34,
    MSG_LEAVING = 35,
    MSG_STATUS = 36,
    MSG_PRICE = 38,
    MSG_DAYS_LEFT = 40,
};

void show_status();
int16_t access_gate();              // 1 when the current user is refused
int16_t buy_entry();                // the member command E; returns on_input's result
int16_t sysop_menu_choice();        // a line in the sysop menu; returns on_input's result
void start_prize_editor();          // sysop menu 2
void start_caller_editor();         // sysop menu 3
void draw_winner(int32_t entries);  // draw day with two entries or more
// Adds amount to a 16-bit days count, stopping at 65535.
uint16_t add_days(uint16_t days, int64_t amount);
