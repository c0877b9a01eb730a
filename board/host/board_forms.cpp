// Full-screen forms of the board's callers: key bytes in, screen bytes out,
// and the module's done routine when a form ends.
#include "host/board.h"
#include "host/form_channel.h"
#include "host/pending_form.h"

namespace board {

namespace {

// Form drawing goes the way of all the caller's output, behind what is held.
void show(Board& b, int channel, const std::string& bytes) {
    b.hold_text(channel, channels::Text::screen, bytes);
}

}  // namespace

// The form has ended (or the caller has gone): one host call of the module
// that began it sets the status flag, writes the answers back into the
// module's area and runs the done routine; then the line is back on line.
void Board::finish_form(int channel, uint8_t status) {
    channels::Channel& c = channels_.at(channel);
    const std::shared_ptr<OpenForm> form = c.form;
    if (form == nullptr) return;
    const FormLink link = form->link;
    // A module shut down meanwhile runs no routine any more.
    const bool module_gone =
        link.module >= 0 && (link.module >= static_cast<int>(modules_.size()) ||
                             modules_[static_cast<std::size_t>(link.module)].shut_down);
    call(channel, link.module, "form done", [&] {
        void* area = link.area_offset >= 0 ? c.areas.data() + link.area_offset : link.area;
        if (link.area_offset < 0 || link.area_offset + link.area_size <= c.areas.size())
            forms::write_answer_block(area, link.area_size, form->answers());
        call_state_.control->status = status;
        if (link.done != nullptr && !module_gone) link.done(form->result());
        c.form.reset();
        // The done routine's output goes out first, then what waited for the form.
        std::string& prepared = call_state_.prepared;
        hold_output(channel, prepared);
        prepared.clear();
        release_form_channel(channels_, channel);
    });
}

void release_form_channel(channels::ChannelTable& table, int channel) {
    channels::Channel& c = table.at(channel);
    if (table.channel_class(channel) == CLASS_IN_FORM) table.set_class(channel, CLASS_ONLINE);
    c.output.form_ends();
}

bool Board::in_form(int channel) const {
    return channels_.at(channel).form != nullptr;
}

void Board::form_input(int channel, std::string_view bytes) {
    const std::shared_ptr<OpenForm> form = channels_.at(channel).form;
    if (form == nullptr || form->ended()) return;
    show(*this, channel, form->feed(bytes, clock().now_ms()));
    // Left from the notice of a window too small: the form was never used.
    if (form->ended()) finish_form(channel, form->left_too_small() ? 0 : 1);
}

void Board::form_hangup(int channel) {
    const std::shared_ptr<OpenForm> form = channels_.at(channel).form;
    if (form == nullptr) return;
    form->hang_up();
    finish_form(channel, 0);
}

void Board::form_resize(int channel, int width, int height) {
    channels::Channel& c = channels_.at(channel);
    c.width = width;
    c.height = height;
    if (c.form != nullptr) show(*this, channel, c.form->resize(width, height));
}

void Board::form_notice(int channel, const std::string& text) {
    const std::shared_ptr<OpenForm> form = channels_.at(channel).form;
    if (form != nullptr) show(*this, channel, form->notice(text));
}

void Board::form_tick(int channel) {
    const std::shared_ptr<OpenForm> form = channels_.at(channel).form;
    if (form != nullptr) show(*this, channel, form->tick(clock().now_ms()));
}

}  // namespace board
