// select_file / restore_file: a strict stack of selections.
#include "records/diagnostics.h"
#include "records/state.h"

#include <cstdlib>

namespace board::records {

// Takes the handle as given, without looking it up; close_handle later replaces it with null if
// the handle is closed while selected.
void Store::push_selection(RecordFile file) {
    open_state().selection.push_back(file);
}

void Store::pop_selection() {
    auto& selection = open_state().selection;
    if (selection.empty()) {
        detail::diagnose("restore_file without a select_file before it");
#ifndef NDEBUG
        std::abort();
#else
        return;
#endif
    }
    selection.pop_back();
}

// Null can mean an empty stack or a selection whose handle has since been closed.
RecordFile Store::selected_file() const {
    const auto& selection = open_state().selection;
    return selection.empty() ? nullptr : selection.back();
}

bool Store::brackets_balanced() const {
    return !database_open() || s_->selection.empty();
}

// Tests the state itself because open_state() would throw with no database open.
void Store::reset_brackets() {
    if (database_open()) s_->selection.clear();
}

}  // namespace board::records
