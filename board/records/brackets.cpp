// select_file / restore_file: a strict stack of selections.
#include "records/diagnostics.h"
#include "records/state.h"

#include <cstdlib>

namespace board::records {

void push_selection(RecordFile file) {
    detail::open_state().selection.push_back(file);
}

void pop_selection() {
    auto& selection = detail::open_state().selection;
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

RecordFile selected_file() {
    const auto& selection = detail::open_state().selection;
    return selection.empty() ? nullptr : selection.back();
}

bool brackets_balanced() {
    return !database_open() || detail::state().selection.empty();
}

void reset_brackets() {
    if (database_open()) detail::state().selection.clear();
}

}  // namespace board::records
