// One open full-screen form: its fields, the answers being edited, the keys
// that edit them and what the caller's screen needs to show it. Pure code: it
// turns key bytes into screen bytes, and says when the form has ended.
//
// Tab, Enter and Down go to the next field, Shift-Tab and Up to the one
// before, in the order of the field list (round the end). An answer
// that does not suit its field keeps the cursor there and says why on the
// status line, the window's last row. Enter on DONE saves (SAVE) or quits
// (QUIT); Ctrl-X abandons. With confirm_abandon, leaving edited answers
// unsaved first asks "Discard your changes? (Y/N)".
#pragma once

#include "forms/answer_block.h"
#include "forms/field_edit.h"
#include "forms/field_list.h"
#include "forms/form_template.h"
#include "forms/keys.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace board::forms {

// The look of the board's forms: what editor_defaults hands a module.
struct FormLook {
    std::string field = "\x1b[0;1;37;44m";    // a field: bright white on blue
    std::string status = "\x1b[0;30;47m";     // the status line: black on grey
    std::string problem = "\x1b[0;1;37;41m";  // a status saying what is wrong
};

class FormRun {
  public:
    using ExtraCheck = std::function<bool(int field, const std::string& answer)>;
    static constexpr std::size_t LONGEST_TEXT = 255;
    static constexpr std::size_t LONGEST_NUMBER = 20;

    // The template has no problem with these fields (template_problem).
    FormRun(std::vector<FieldDef> fields, const FormTemplate& layout, std::string title,
            FormLook look = {});

    // The answers the form opens with; fields without one start empty, a
    // choice field with the first word.
    void set_answers(const Answers& answers);
    void set_confirm_abandon(bool on) { confirm_abandon_ = on; }
    // A further check an answer must pass to leave its field.
    void set_extra_check(ExtraCheck check) { extra_check_ = std::move(check); }

    // The whole screen, for a window of this size.
    std::string begin(int width, int height);
    // Handles the keys in these bytes; returns what the screen needs.
    std::string feed(std::string_view bytes, int64_t now_ms);
    std::string tick(int64_t now_ms);
    std::string resize(int width, int height);
    // Ends the form unused (the caller has gone); nothing is drawn.
    void hang_up();
    // Text for the caller waits for the form's end: the status line says so
    // (once); returns what the screen needs.
    std::string note_waiting();
    // A notice from the board on the status line, until the next key.
    std::string notice(std::string text);

    bool ended() const { return ended_; }
    int16_t result() const { return result_; }  // nonzero: saved
    int field_count() const { return static_cast<int>(fields_.size()); }
    int current_field() const { return current_; }
    const FieldDef& field(int index) const { return fields_.at(static_cast<std::size_t>(index)); }
    const std::string& answer(int index) const;
    Answers answers() const;
    // Some answer other than DONE's differs from the one the form opened with.
    bool changed() const;
    const std::string& status_text() const { return status_; }
    bool asking_to_discard() const { return confirming_; }
    // The window is below the form's size: the caller is told so instead.
    bool too_small() const { return too_small_; }
    // The caller left from that notice, the form never used.
    bool left_too_small() const { return left_too_small_; }

  private:
    void key(const Key& k);
    void edit(const Key& k);
    void choice_key(const Key& k);
    void trim_field(int field);
    void move(int step);
    void enter_on_done();
    void save();
    void abandon();
    void end(int16_t result);
    std::string leave_if_asked(const std::vector<Key>& keys);
    std::string problem_of(int field) const;
    void say(std::string text, bool problem);
    bool is_done_field(int field) const { return field == done_field_; }

    std::string draw_all() const;
    std::string draw_field(int field) const;
    std::string draw_status() const;
    std::string place_cursor() const;
    std::string flush();

    std::vector<FieldDef> fields_;
    std::vector<std::string> rows_;
    std::vector<Marker> markers_;  // by field
    std::vector<FieldEdit> edits_;
    std::vector<std::string> opening_;  // answers the form opened with
    std::string title_;
    FormLook look_;
    KeyDecoder decoder_;
    ExtraCheck extra_check_;
    int width_ = TEMPLATE_COLUMNS, height_ = TEMPLATE_ROWS;
    int current_ = 0;
    int done_field_ = -1;
    std::string typed_;  // letters typed into the current choice field
    std::string status_;
    bool status_is_problem_ = false;
    bool confirm_abandon_ = false;
    bool message_waiting_ = false;
    bool confirming_ = false;
    bool ended_ = false;
    bool too_small_ = false;
    bool left_too_small_ = false;
    int16_t result_ = 0;
    // What the next flush draws.
    std::vector<bool> dirty_;
    bool status_dirty_ = false, redraw_ = false;
};

}  // namespace board::forms
