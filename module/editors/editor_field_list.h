// The field list an editor hands to editor_prepare, written from its rows:
// NAME(ALT=word ... MULTICHOICE) for a choice, NAME(MIN=n MAX=n) for a
// number, NAME(MIN=n) for a text, then the form's own DONE field.
#pragma once

#include "editors/editor_form.h"

#include <cstddef>

// Room for the field list of any editor, its zero included.
constexpr std::size_t FIELD_LIST_SIZE = 1024;

// The zero-terminated field list of `form` into `out`; false (and `out`
// empty) when it does not fit.
bool write_field_list(const EditorForm& form, char* out, std::size_t size);
