// The form a module is preparing in the current call: field list, template,
// answers, title and look, until editor_begin starts it.
#pragma once

#include "forms/session.h"

#include <string>

namespace board {

struct PendingForm {
    forms::FormLink link;
    forms::FieldList list;
    std::string layout;
    std::string title;
    forms::FormLook look;
};

}  // namespace board
