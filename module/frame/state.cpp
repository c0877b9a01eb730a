/*
 * Defines the module-wide state, zero or null until the init routine opens the files and loads the
 * settings.
 */
#include "frame/module.h"

int16_t module_state = 0;
MessageFile message_file = nullptr;
RecordFile settings_file = nullptr;
RecordFile player_file = nullptr;
PlayerRecord* player_buffer = nullptr;
SettingsRecord settings = {};
SettingsRecord settings_scratch = {};
ModuleOptions options = {};
QuickDrawState quick = {};
char amount_won_text[50] = {};
