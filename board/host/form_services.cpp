// Form services: a module prepares a form in one host call (field
// list, template, answers, title, look) and begins it; from then on
// the board runs it on the caller's keys (board_forms.cpp) until it ends and
// the module's done routine is called.
#include "forms/answer_block.h"
#include "forms/answer_check.h"
#include "forms/form_template.h"
#include "forms/session.h"
#include "host/board.h"
#include "host/call_state.h"
#include "host/form_channel.h"
#include "host/message_selection.h"
#include "messages/message_table.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The form a module is preparing in the current call.
struct PendingForm {
    board::forms::FormLink link;
    board::forms::FieldList list;
    std::string layout;
    std::string title;
    board::forms::FormLook look;
};

PendingForm pending;
const board::forms::FormLook board_look{};

board::channels::Channel* current_channel_record() {
    board::Board* b = board::Board::active();
    if (b == nullptr || current_channel < 0 || current_channel >= b->channels().count())
        return nullptr;
    return &b->channels().at(current_channel);
}

board::forms::FormSession* current_session() {
    board::channels::Channel* c = current_channel_record();
    return c != nullptr ? c->form.get() : nullptr;
}

// Field `field` of the current channel's form, or of the form being prepared.
const board::forms::FieldDef* field_of(int field) {
    if (board::forms::FormSession* s = current_session())
        return field >= 0 && field < s->field_count() ? &s->field(field) : nullptr;
    if (pending.list.ok() && field >= 0 &&
        static_cast<std::size_t>(field) < pending.list.fields.size())
        return &pending.list.fields[static_cast<std::size_t>(field)];
    return nullptr;
}

// The form cannot start: the module's done routine hears it at once, inside
// the call that began it, with the status flag zero.
void refuse(const std::string& why, FormDone done) {
    std::fprintf(stderr, "quendril-board: form %d cannot start: %s\n", pending.link.form,
                 why.c_str());
    editor_control->status = 0;
    if (done != nullptr) done(0);
}

}  // namespace

void editor_prepare(int form, const char* field_spec, int mode) {
    pending = PendingForm{};
    pending.link.form = form;
    pending.link.mode = mode;
    pending.list = board::forms::parse_field_list(field_spec != nullptr ? field_spec : "");
    if (const auto* table = board::selected_message_table()) pending.layout = table->form(form);
    editor_control->status = 0;
    editor_control->form->flags = 0;
}

void editor_apply_answers(void* area, std::size_t size, const char* answers) {
    // The answers are copied into the area now; the form reads them from
    // there when it begins and writes the final ones back when it ends.
    std::size_t source_size = size;
    const char* scratch_end = scratch_text + SCRATCH_TEXT_SIZE;
    if (answers >= scratch_text && answers < scratch_end)
        source_size = std::min(size, static_cast<std::size_t>(scratch_end - answers));
    board::forms::copy_answer_block(area, size, answers, source_size);
    pending.link.area = area;
    pending.link.area_size = size;
    pending.link.area_offset = -1;
    // An area inside the channel's module areas is remembered by its place,
    // so a later resize of the areas cannot leave the form pointing nowhere.
    if (board::channels::Channel* c = current_channel_record()) {
        const auto* base = c->areas.data();
        const auto* at = static_cast<const uint8_t*>(area);
        if (area != nullptr && at >= base && at + size <= base + c->areas.size())
            pending.link.area_offset = at - base;
    }
}

void editor_title(const char* title) {
    pending.title = title != nullptr ? title : "";
}

FormDefaults editor_defaults() {
    return &board_look;
}

void editor_apply_defaults(FormDefaults defaults) {
    if (defaults == &board_look) pending.look = board_look;
}

void editor_begin(FieldCheck check, FormDone done) {
    board::Board* b = board::Board::active();
    board::channels::Channel* c = current_channel_record();
    if (b == nullptr || c == nullptr) return refuse("no caller on the line", done);
    if (c->form != nullptr) return refuse("a form is already open on the line", done);
    if (!pending.list.ok()) return refuse(pending.list.error, done);
    const board::forms::FormTemplate layout = board::forms::read_template(pending.layout);
    const std::string problem = board::forms::template_problem(layout, pending.list.fields);
    if (!problem.empty()) return refuse(problem, done);

    auto session = std::make_shared<board::forms::FormSession>(pending.list.fields, layout,
                                                               pending.title, pending.look);
    session->link = pending.link;
    session->link.module = b->calling_module();
    session->link.done = done;
    session->link.check = check != &default_field_check ? check : nullptr;
    const uint8_t* area = pending.link.area_offset >= 0
                              ? c->areas.data() + pending.link.area_offset
                              : static_cast<const uint8_t*>(pending.link.area);
    session->set_answers(board::forms::read_answer_block(area, pending.link.area_size));
    session->set_confirm_abandon((editor_control->form->flags & FORM_CONFIRM_ABANDON) != 0);
    if (session->link.check != nullptr) {
        const int channel = current_channel;
        const int module = session->link.module;
        const FieldCheck own = session->link.check;
        session->set_extra_check([b, channel, module, own](int field, const std::string& text) {
            int ok = 0;
            b->call(channel, module, [&] { ok = own(field, text.c_str()); });
            return ok != 0;
        });
    }
    // What the call prepared before the form goes out ahead of it.
    std::string& prepared = board::prepared_output();
    b->hold_output(current_channel, prepared);
    prepared.clear();
    c->form = session;
    b->channels().set_class(current_channel, CLASS_IN_FORM);
    c->output.form_begins();
    b->hold_text(current_channel, board::channels::Text::screen,
                 session->begin(c->width, c->height));
    pending = PendingForm{};
}

int default_field_check(int field, const char* answer) {
    const board::forms::FieldDef* def = field_of(field);
    if (def == nullptr) return 0;
    return board::forms::answer_problem(*def, answer != nullptr ? answer : "").empty() ? 1 : 0;
}

const char* editor_answer(int field) {
    board::forms::FormSession* s = current_session();
    return s != nullptr ? s->answer(field).c_str() : "";
}

void editor_end() {
    // In the done routine this releases the form; the board holds it until the
    // routine returns. A form still open is closed unused, without its done
    // routine.
    board::Board* b = board::Board::active();
    board::channels::Channel* c = current_channel_record();
    if (b == nullptr || c == nullptr || c->form == nullptr) return;
    if (!c->form->ended()) {
        c->form->hang_up();
        board::release_form_channel(*b, current_channel);
    }
    c->form.reset();
}
