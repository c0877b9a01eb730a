// The form a module is preparing in the current call: field list, template,
// answers, title and look, until editor_begin starts it. Once begun, the
// board runs it as an OpenForm, with the link back to the module.
#pragma once

#include "core/result.h"
#include "forms/field_list.h"
#include "forms/form_run.h"
#include "quendril_api.h"

#include <cstddef>
#include <string>
#include <vector>

namespace board {

// What the board keeps with an open form for the module that began it.
struct FormLink {
    int form = 0;                     // number of the form in the message file
    int mode = 0;                     // as the module gave it to editor_prepare
    int module = -1;                  // index of the module that began the form
    FormDone done = nullptr;          // called when the form ends
    FieldCheck check = nullptr;       // the module's own check, if not the default
    void* area = nullptr;             // the module's answer area, when not in a channel area
    std::ptrdiff_t area_offset = -1;  // its place in the channel's areas, or -1
    std::size_t area_size = 0;
};

struct PendingForm {
    FormLink link;
    Result<std::vector<forms::FieldDef>> list = std::vector<forms::FieldDef>{};
    std::string layout;
    std::string title;
    forms::FormLook look;
};

// A form open on a caller's line: the form engine's run of it, and the
// module it answers to.
struct OpenForm : forms::FormRun {
    using FormRun::FormRun;
    FormLink link;
};

}  // namespace board
