// Form services: a module prepares a form in one host call (field
// list, template, answers, title, look) and begins it; from then on
// the board runs it on the caller's keys (board_forms.cpp) until it ends and
// the module's done routine is called.
#include "channels/channel.h"
#include "core/log_line.h"
#include "forms/answer_block.h"
#include "forms/answer_check.h"
#include "forms/form_template.h"
#include "host/call_state.h"
#include "host/form_channel.h"
#include "host/host_services.h"
#include "host/message_files.h"
#include "host/pending_form.h"
#include "host/services.h"
#include "messages/message_table.h"

#include <cstdio>
#include <memory>
#include <string>

namespace board::services {

namespace {

const forms::FormLook board_look{};

channels::Channel* current_channel_record(HostServices& b) {
    const int channel = b.call_state().channel;
    if (channel < 0 || channel >= b.channels().count()) return nullptr;
    return &b.channels().at(channel);
}

OpenForm* current_form(HostServices& b) {
    channels::Channel* c = current_channel_record(b);
    return c != nullptr ? c->form.get() : nullptr;
}

// Field `field` of the current channel's form, or of the form being prepared.
const forms::FieldDef* field_of(HostServices& b, int field) {
    const PendingForm& pending = b.pending_form();
    if (OpenForm* s = current_form(b))
        return field >= 0 && field < s->field_count() ? &s->field(field) : nullptr;
    if (pending.list.ok() && field >= 0 && static_cast<std::size_t>(field) < pending.list->size())
        return &(*pending.list)[static_cast<std::size_t>(field)];
    return nullptr;
}

// The form cannot start: the module's done routine hears it at once, inside
// the call that began it, with the status flag zero.
void refuse(HostServices& b, const std::string& why, FormDone done) {
    log_event("form %d cannot start: %s", b.pending_form().link.form, why.c_str());
    b.call_state().control->status = 0;
    if (done != nullptr) done(0);
}

}  // namespace

void editor_prepare(HostContext* h, int form, const char* field_spec, int mode) {
    HostServices& b = h->host;
    PendingForm& pending = b.pending_form();
    EditorControl* editor_control = b.call_state().control;
    pending = PendingForm{};
    pending.link.form = form;
    pending.link.mode = mode;
    pending.list = forms::parse_field_list(field_spec != nullptr ? field_spec : "");
    if (const auto* table = b.message_files().selected_table()) pending.layout = table->form(form);
    editor_control->status = 0;
    editor_control->form->flags = 0;
}

void editor_apply_answers(HostContext* h, void* area, std::size_t size, const char* answers) {
    HostServices& b = h->host;
    PendingForm& pending = b.pending_form();
    const char* scratch_text = b.call_state().scratch;
    // The answers are copied into the area now; the form reads them from
    // there when it begins and writes the final ones back when it ends.
    std::size_t source_size = size;
    const char* scratch_end = scratch_text + SCRATCH_TEXT_SIZE;
    if (answers >= scratch_text && answers < scratch_end)
        source_size = std::min(size, static_cast<std::size_t>(scratch_end - answers));
    forms::copy_answer_block(area, size, answers, source_size);
    pending.link.area = area;
    pending.link.area_size = size;
    pending.link.area_offset = -1;
    // An area inside the channel's module areas is remembered by its place,
    // so a later resize of the areas cannot leave the form pointing nowhere.
    if (channels::Channel* c = current_channel_record(b)) {
        const auto* base = c->areas.data();
        const auto* at = static_cast<const uint8_t*>(area);
        if (area != nullptr && at >= base && at + size <= base + c->areas.size())
            pending.link.area_offset = at - base;
    }
}

void editor_title(HostContext* h, const char* title) {
    h->host.pending_form().title = title != nullptr ? title : "";
}

FormDefaults editor_defaults(HostContext*) {
    return &board_look;
}

void editor_apply_defaults(HostContext* h, FormDefaults defaults) {
    if (defaults == &board_look) h->host.pending_form().look = board_look;
}

void editor_begin(HostContext* h, FieldCheck check, FormDone done) {
    HostServices* b = &h->host;
    PendingForm& pending = b->pending_form();
    CallState& data = b->call_state();
    const int16_t current_channel = data.channel;
    channels::Channel* c = current_channel_record(*b);
    if (c == nullptr) return refuse(*b, "no caller on the line", done);
    if (c->form != nullptr) return refuse(*b, "a form is already open on the line", done);
    if (!pending.list.ok()) return refuse(*b, pending.list.error(), done);
    const forms::FormTemplate layout = forms::read_template(pending.layout);
    const std::string problem = forms::template_problem(layout, *pending.list);
    if (!problem.empty()) return refuse(*b, problem, done);

    auto form = std::make_shared<OpenForm>(*pending.list, layout, pending.title, pending.look);
    form->link = pending.link;
    form->link.module = b->calling_module();
    form->link.done = done;
    // A null check is the board's own.
    form->link.check = check;
    const uint8_t* area = pending.link.area_offset >= 0
                              ? c->areas.data() + pending.link.area_offset
                              : static_cast<const uint8_t*>(pending.link.area);
    form->set_answers(forms::read_answer_block(area, pending.link.area_size));
    form->set_confirm_abandon((data.control->form->flags & FORM_CONFIRM_ABANDON) != 0);
    if (form->link.check != nullptr) {
        const int channel = current_channel;
        const int module = form->link.module;
        const FieldCheck own = form->link.check;
        form->set_extra_check([b, channel, module, own](int field, const std::string& text) {
            int ok = 0;
            b->call(channel, module, "field check", [&] { ok = own(field, text.c_str()); });
            return ok != 0;
        });
    }
    // What the call prepared before the form goes out ahead of it.
    std::string& prepared = data.prepared;
    b->hold_output(current_channel, prepared);
    prepared.clear();
    c->form = form;
    b->channels().set_class(current_channel, CLASS_IN_FORM);
    c->output.form_begins();
    b->hold_text(current_channel, board::channels::Text::screen, form->begin(c->width, c->height));
    pending = PendingForm{};
}

int default_field_check(HostContext* h, int field, const char* answer) {
    const forms::FieldDef* def = field_of(h->host, field);
    if (def == nullptr) return 0;
    return forms::answer_problem(*def, answer != nullptr ? answer : "").empty() ? 1 : 0;
}

const char* editor_answer(HostContext* h, int field) {
    OpenForm* s = current_form(h->host);
    return s != nullptr ? s->answer(field).c_str() : "";
}

void editor_end(HostContext* h) {
    // In the done routine this releases the form; the board holds it until the
    // routine returns. A form still open is closed unused, without its done
    // routine.
    HostServices& b = h->host;
    channels::Channel* c = current_channel_record(b);
    if (c == nullptr || c->form == nullptr) return;
    if (!c->form->ended()) {
        c->form->hang_up();
        release_form_channel(b.channels(), b.call_state().channel);
    }
    c->form.reset();
}

}  // namespace board::services
