/*
 * Turns key bytes into edited answers, and state changes into the screen bytes the caller needs.
 * begin fixes the window size and the first field; after that feed decodes bytes and hands each
 * key to key(), which moves between fields, edits the current one, saves or abandons. Those steps
 * draw nothing themselves: they mark dirty_, status_dirty_ or redraw_, and one flush at the end of
 * the call draws what was marked. Once ended_ is set, feed, resize and the notices return nothing.
 * While too_small_ holds, keys can leave the form but never touch an answer.
 */
#include "forms/form_run.h"

#include "forms/answer_check.h"
#include "forms/window_check.h"

#include <cctype>

namespace board::forms {

namespace {

bool begins_with(std::string_view word, std::string_view prefix) {
    return word.size() >= prefix.size() && same_letters(word.substr(0, prefix.size()), prefix);
}

const char* const KEY_HELP = "Tab/Enter next  Shift-Tab back  Ctrl-X abandon  Ctrl-R redraw";
const char* const WAITING = "Message waiting  ";

}  // namespace

// Members initialise in the order the class declares them, so fields_ is already filled when
// markers_, edits_ and the rest read it; declaring it after them would break this. The list needs
// at least one field, and a choice field at least one word.
FormRun::FormRun(std::vector<FieldDef> fields, const FormTemplate& layout, std::string title,
                 FormLook look)
    : fields_(std::move(fields)), rows_(layout.rows), markers_(markers_by_field(layout, fields_)),
      edits_(fields_.size()), opening_(fields_.size()), title_(std::move(title)),
      look_(std::move(look)), dirty_(fields_.size(), false) {
    // Stays negative when no field is called DONE; is_done_field is then false for every field,
    // and Enter just moves on.
    done_field_ = field_index(fields_, "DONE");
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        if (fields_[f].kind == FieldKind::Choice) edits_[f].replace(fields_[f].choices.front());
        // Taken after the choice default is set, so a preset first word does not count as a
        // change.
        opening_[f] = edits_[f].text;
    }
    say({}, false);
}

// Sets the edited and the opening answer together, so changed() is false afterwards. Unknown names
// are skipped, and of a name given twice the last value stays. Nothing is marked for drawing, so
// this belongs before begin.
void FormRun::set_answers(const Answers& answers) {
    for (const auto& [name, value] : answers) {
        const int f = field_index(fields_, name);
        if (f < 0) continue;
        const FieldDef& def = fields_[static_cast<std::size_t>(f)];
        std::string text = value;
        if (def.kind == FieldKind::Choice) {
            // A word in other letter case is that word; no answer is the first word.
            const int word = choice_index(def, text);
            if (word >= 0) text = def.choices[static_cast<std::size_t>(word)];
            if (text.empty()) text = def.choices.front();
        }
        edits_[static_cast<std::size_t>(f)].replace(text);
        opening_[static_cast<std::size_t>(f)] = text;
    }
}

const std::string& FormRun::answer(int index) const {
    // The function returns a reference, so the empty answer for a bad index must outlive the call.
    static const std::string none;
    if (index < 0 || index >= field_count()) return none;
    return edits_[static_cast<std::size_t>(index)].text;
}

Answers FormRun::answers() const {
    Answers out;
    for (std::size_t f = 0; f < fields_.size(); ++f)
        out.emplace_back(fields_[f].name, edits_[f].text);
    return out;
}

// Compares texts, not keystrokes: "abc" typed to "abcd" and back is unchanged. DONE's word is a
// command, not an answer, so it is left out.
bool FormRun::changed() const {
    for (std::size_t f = 0; f < fields_.size(); ++f)
        if (!is_done_field(static_cast<int>(f)) && edits_[f].text != opening_[f]) return true;
    return false;
}

std::string FormRun::begin(int width, int height) {
    // An unknown size such as 0 falls back to the template's 80 x 24, each dimension on its own;
    // resize keeps the last known size instead.
    width_ = width > 1 ? width : TEMPLATE_COLUMNS;
    height_ = height > 1 ? height : TEMPLATE_ROWS;
    current_ = 0;
    FieldEdit& e = edits_.front();
    e.end();
    e.keep_cursor_visible(static_cast<std::size_t>(markers_.front().width));
    too_small_ = !window_fits(width_, height_);
    return too_small_ ? window_notice(width_, height_) : draw_all();
}

std::string FormRun::feed(std::string_view bytes, int64_t now_ms) {
    if (ended_) return {};
    const std::vector<Key> keys = decoder_.feed(bytes, now_ms);
    if (keys.empty()) return {};
    if (too_small_) return leave_if_asked(keys);
    for (const Key& k : keys) {
        key(k);
        // Keys behind the one that ended the form are dropped, so they cannot alter the answers or
        // the result.
        if (ended_) break;
    }
    return flush();
}

std::string FormRun::tick(int64_t now_ms) {
    decoder_.tick(now_ms);  // a lone ESC is dropped: it means nothing in a form
    return {};
}

std::string FormRun::resize(int width, int height) {
    if (ended_) return {};
    width_ = width > 1 ? width : width_;
    height_ = height > 1 ? height : height_;
    // Told the size needed: the form comes (back) once the window holds it.
    too_small_ = !window_fits(width_, height_);
    return too_small_ ? window_notice(width_, height_) : draw_all();
}

// Leaves without the discard question, even if answers were edited before the window shrank. Other
// keys are swallowed.
std::string FormRun::leave_if_asked(const std::vector<Key>& keys) {
    for (const Key& k : keys) {
        const bool q =
            k.kind == KeyKind::Char && std::toupper(static_cast<unsigned char>(k.ch)) == 'Q';
        if (q || k.kind == KeyKind::Abandon) {
            left_too_small_ = true;
            end(0);
            return flush();
        }
    }
    return {};
}

void FormRun::hang_up() {
    ended_ = true;
    result_ = 0;
}

std::string FormRun::note_waiting() {
    if (ended_ || message_waiting_) return {};
    message_waiting_ = true;
    // Under the size notice the status line is drawn with the whole form.
    if (too_small_) {
        say({}, false);
        return {};
    }
    // A problem or a question on the status line stays until it is answered.
    if (!status_is_problem_) say({}, false);
    return flush();
}

std::string FormRun::notice(std::string text) {
    if (ended_) return {};
    say(std::move(text), true);
    // Under the size notice it would be drawn over that.
    if (too_small_) {
        status_dirty_ = false;
        return {};
    }
    return flush();
}

// Empty text asks for the standing line: with a message waiting and the title "Profile" it reads
// "Message waiting  Profile  Tab/Enter next ...". With problem set, the text lasts until the next
// key.
void FormRun::say(std::string text, bool problem) {
    if (text.empty())
        text = std::string(message_waiting_ ? WAITING : "") +
               (title_.empty() ? KEY_HELP : title_ + "  " + KEY_HELP);
    status_ = std::move(text);
    status_is_problem_ = problem;
    status_dirty_ = true;
}

// The extra check runs only on an answer that already suits its field. The index must be valid, as
// fields_ is read unchecked.
std::string FormRun::problem_of(int field) const {
    const std::string& text = answer(field);
    std::string problem = answer_problem(fields_[static_cast<std::size_t>(field)], text);
    if (problem.empty() && extra_check_ && !extra_check_(field, text))
        problem = fields_[static_cast<std::size_t>(field)].name + ": not accepted";
    return problem;
}

void FormRun::key(const Key& k) {
    if (confirming_) {
        // The key is used up by the question whatever it is. Y ends directly, since going through
        // abandon() would ask again.
        confirming_ = false;
        if (k.kind == KeyKind::Char && upper(k.ch) == 'Y')
            end(0);
        else
            say({}, false);
        return;
    }
    // Done before the key acts, or it would wipe out a problem that this key raises.
    if (status_is_problem_) say({}, false);  // a new key, a new chance
    switch (k.kind) {
    case KeyKind::Abandon:
        abandon();
        return;
    case KeyKind::Redraw:
        redraw_ = true;
        return;
    case KeyKind::Enter:
        if (is_done_field(current_)) {
            enter_on_done();
            return;
        }
        move(1);
        return;
    case KeyKind::Tab:
    case KeyKind::Down:
        move(1);
        return;
    case KeyKind::BackTab:
    case KeyKind::Up:
        move(-1);
        return;
    default:
        edit(k);
        return;
    }
}

void FormRun::trim_field(int field) {
    // What the module and the checks get is the answer without the blanks
    // around it; the field shows it so.
    FieldEdit& e = edits_[static_cast<std::size_t>(field)];
    const std::string_view kept = trimmed(e.text);
    if (kept.size() == e.text.size()) return;
    // kept is a view into e.text, so it is copied before replace changes that text.
    e.replace(std::string(kept));
    dirty_[static_cast<std::size_t>(field)] = true;
}

// The answer is checked in both directions, so Up cannot leave a bad answer either. On a problem
// the cursor stays put.
void FormRun::move(int step) {
    trim_field(current_);
    const std::string problem = problem_of(current_);
    if (!problem.empty()) {
        say(problem, true);
        return;
    }
    edits_[static_cast<std::size_t>(current_)].scroll = 0;
    dirty_[static_cast<std::size_t>(current_)] = true;
    // Adding the count keeps the remainder from going negative: with 5 fields, back from 0 gives
    // (0 - 1 + 5) % 5 = 4, and forward from 4 gives 0.
    current_ = (current_ + step + field_count()) % field_count();
    // Letters typed in the field just left must not begin a word in the next one.
    typed_.clear();
    FieldEdit& e = edits_[static_cast<std::size_t>(current_)];
    e.end();
    e.keep_cursor_visible(
        static_cast<std::size_t>(markers_[static_cast<std::size_t>(current_)].width));
    dirty_[static_cast<std::size_t>(current_)] = true;
}

void FormRun::edit(const Key& k) {
    const FieldDef& def = fields_[static_cast<std::size_t>(current_)];
    if (def.kind == FieldKind::Choice) {
        choice_key(k);
        return;
    }
    FieldEdit& e = edits_[static_cast<std::size_t>(current_)];
    switch (k.kind) {
    case KeyKind::Char:
        e.insert(k.ch, def.kind == FieldKind::Number ? LONGEST_NUMBER : LONGEST_TEXT);
        break;
    case KeyKind::Backspace:
        e.backspace();
        break;
    case KeyKind::Delete:
        e.erase();
        break;
    case KeyKind::Left:
        e.left();
        break;
    case KeyKind::Right:
        e.right();
        break;
    case KeyKind::Home:
        e.home();
        break;
    case KeyKind::End:
        e.end();
        break;
    default:
        return;
    }
    e.keep_cursor_visible(
        static_cast<std::size_t>(markers_[static_cast<std::size_t>(current_)].width));
    dirty_[static_cast<std::size_t>(current_)] = true;
}

void FormRun::choice_key(const Key& k) {
    if (k.kind != KeyKind::Char) return;
    const FieldDef& def = fields_[static_cast<std::size_t>(current_)];
    FieldEdit& e = edits_[static_cast<std::size_t>(current_)];
    const std::vector<std::string>& words = def.choices;
    if (k.ch == ' ') {
        // -1 (not a word) steps to the first word.
        const int now = choice_index(def, e.text);
        // Wraps round: with three words, index 2 steps to 3 % 3 = 0.
        e.replace(words[static_cast<std::size_t>(now + 1) % words.size()]);
        typed_.clear();
    } else {
        // The letters typed so far pick the first word they begin; a letter
        // that fits no word after them starts again on its own.
        auto pick = [&](const std::string& prefix) -> const std::string* {
            for (const std::string& w : words)
                if (begins_with(w, prefix)) return &w;
            return nullptr;
        };
        // With RED, GREEN and GREY, G picks GREEN and the letters up to GREY pick GREY; a further
        // R makes GREYR, which fits nothing, so R alone picks RED.
        typed_ += k.ch;
        const std::string* word = pick(typed_);
        if (word == nullptr) {
            typed_.assign(1, k.ch);
            word = pick(typed_);
        }
        // A letter that begins no word leaves the choice as it was.
        if (word == nullptr) {
            typed_.clear();
            return;
        }
        e.replace(*word);
    }
    e.cursor = 0;
    dirty_[static_cast<std::size_t>(current_)] = true;
}

void FormRun::enter_on_done() {
    const std::string& word = answer(current_);
    if (same_letters(word, "SAVE")) {
        save();
    } else if (same_letters(word, "QUIT")) {
        abandon();
    } else {
        const std::string problem = problem_of(current_);
        say(problem.empty() ? "DONE: SAVE or QUIT (Space), then Enter" : problem, true);
    }
}

void FormRun::save() {
    // Every answer must suit its field, also those the cursor never visited.
    for (int f = 0; f < field_count(); ++f) {
        trim_field(f);
        const std::string problem = problem_of(f);
        if (problem.empty()) continue;
        // The field losing the cursor is marked before current_ changes, so both it and the faulty
        // one are redrawn. Later fields are not checked until the next save.
        dirty_[static_cast<std::size_t>(current_)] = true;
        current_ = f;
        typed_.clear();
        FieldEdit& e = edits_[static_cast<std::size_t>(f)];
        e.end();
        e.keep_cursor_visible(
            static_cast<std::size_t>(markers_[static_cast<std::size_t>(f)].width));
        dirty_[static_cast<std::size_t>(f)] = true;
        say(problem, true);
        return;
    }
    end(1);
}

void FormRun::abandon() {
    // The question only sets confirming_; the next key answers it in key().
    if (confirm_abandon_ && changed()) {
        confirming_ = true;
        say("Discard your changes? (Y/N)", true);
        return;
    }
    end(0);
}

void FormRun::end(int16_t result) {
    ended_ = true;
    result_ = result;
}

}  // namespace board::forms
