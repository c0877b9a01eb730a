// The Caller Editor: the Call Award settings on form 43.
#include "editors/editor_form.h"
#include "editors/editors.h"

#include <iterator>

namespace {

const EditorRow caller_rows[] = {
    {EDITOR_FIELD(DDAC1, Long, "Logons left"), -1, 2000000000},
    {EDITOR_FIELD(DDRC1, Long, "Random part"), 0, 2000000000},
    {EDITOR_FIELD(DDRE1, Long, "Fixed part"), 0, 2000000000},
    {EDITOR_FIELD(DDAW1, CreditsOrDays, "Paid in")},
    {EDITOR_FIELD(DDKE1, Text, "Counting key"), 1},
    {EDITOR_FIELD(DDAA1, Long, "Amount"), 0, 2000000000},
    {EDITOR_FIELD(DDAC2, Long, "Logons left"), -1, 2000000000},
    {EDITOR_FIELD(DDRC2, Long, "Random part"), 0, 2000000000},
    {EDITOR_FIELD(DDRE2, Long, "Fixed part"), 0, 2000000000},
    {EDITOR_FIELD(DDAW2, CreditsOrDays, "Paid in")},
    {EDITOR_FIELD(DDKE2, Text, "Counting key"), 1},
    {EDITOR_FIELD(DDAA2, Long, "Amount"), 0, 2000000000},
    {EDITOR_FIELD(DDEXEMPT, Text, "Exempt key"), 1},
};
static_assert(std::size(caller_rows) == 13);

// No question before edits are lost, and the answers are stored as they are.
const EditorForm caller_form{
    .number = CALLER_FORM,
    .title = "Caller Editor",
    .rows = caller_rows,
    .flags = 0,
    .before_save = nullptr,
    .done = done_routine<caller_editor>,
};

}  // namespace

const EditorForm& caller_editor() {
    return caller_form;
}
