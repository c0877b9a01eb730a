// Form services. The full-screen form engine is not built yet: a form that
// is begun ends at once with its status flag zero, so the module shows its
// "form not used" message and nothing is stored.
#include "host/board.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
struct PendingForm {
    int form = 0;
    std::string spec;
    std::string title;
    std::vector<std::string> answers;
};
PendingForm pending;
}  // namespace

void editor_prepare(int form, const char* field_spec, int /*mode*/) {
    pending = PendingForm{};
    pending.form = form;
    pending.spec = field_spec != nullptr ? field_spec : "";
}

void editor_apply_answers(void* area, std::size_t size, const char* answers) {
    // The answer block: NAME=value texts, each ended by a zero byte, ended by
    // an empty one; copied into the area within its size.
    if (area == nullptr || size == 0 || answers == nullptr) return;
    std::size_t n = 0;
    while (n + 1 < size && !(answers[n] == '\0' && (n == 0 || answers[n - 1] == '\0')))
        ++n;
    std::memset(area, 0, size);
    std::memcpy(area, answers, n);
}

void editor_title(const char* title) {
    pending.title = title != nullptr ? title : "";
}
FormDefaults editor_defaults() {
    return nullptr;
}
void editor_apply_defaults(FormDefaults) {}

void editor_begin(FieldCheck, FormDone done) {
    if (editor_control != nullptr) editor_control->status = 0;
    if (done != nullptr) done(0);
}

int default_field_check(int, const char*) {
    return 1;
}
const char* editor_answer(int) {
    return "";
}
void editor_end() {}
