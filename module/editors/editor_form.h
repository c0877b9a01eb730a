// One sysop editor: its form, its title, the settings fields it shows in the
// form's order, and what it does to the record before a save. One opening
// routine and one done routine serve every editor through its definition.
#pragma once

#include "editors/editor_fields.h"
#include "host/quendril_host.h"

#include <cstdint>
#include <span>

struct EditorForm {
    int16_t number;                               // the form in the message file
    const char* title;                            // shown on the form's status line
    std::span<const EditorRow> rows;              // fields 0..n-1; DONE (n) is every form's own
    uint8_t flags;                                // form flags set once it is prepared
    void (*before_save)(SettingsRecord& record);  // null: the answers are stored as they are
    FormDone done;                                // what the board calls when the form ends
};

// Stores what the sysop changed, says how it went and hands the channel back
// to the module.
void editor_done(const EditorForm& form, int16_t saved);

// One audit entry (more for a long list) naming each field of the form whose
// value a save changed, old -> new.
void audit_saved_changes(const EditorForm& form, const SettingsRecord& before,
                         const SettingsRecord& after);

// The done routine of the editor that `definition` returns, as the board
// calls it.
template <const EditorForm& (*definition)()> void done_routine(int16_t saved) {
    editor_done(definition(), saved);
}
