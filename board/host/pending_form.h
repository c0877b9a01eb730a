// The form a module is preparing in the current call: field list, template,
// answers, title and look, until editor_begin starts it.
#pragma once

#include "core/result.h"
#include "forms/field_list.h"
#include "forms/session.h"

#include <string>
#include <vector>

namespace board {

struct PendingForm {
    forms::FormLink link;
    Result<std::vector<forms::FieldDef>> list = std::vector<forms::FieldDef>{};
    std::string layout;
    std::string title;
    forms::FormLook look;
};

}  // namespace board
