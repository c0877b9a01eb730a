// Everything a line's caller is sent, in one place. It is held until the
// calls that made it are on disk, then released in one piece that suits the
// caller's screen: text from elsewhere waits while a full-screen form is
// open, and at a prompt it gets a line of its own, after which the prompt
// and what the caller had typed are drawn again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace board::channels {

enum class Text : std::uint8_t {
    own,        // the line's own dialogue: prompts, menus, output of its own calls
    echo,       // what the caller types, echoed back
    screen,     // a full-screen form's drawing
    elsewhere,  // another line's call, a timer, the sysop, the board's notices
};

class HeldOutput {
  public:
    // Held until the next release(), in order with everything else held.
    void hold(Text kind, std::string_view text);
    // The caller ended a line: what was sent before is no prompt any more.
    void caller_line();
    // A form is on the screen from here on; text from elsewhere waits.
    void form_begins();
    // The form is gone: what waited for it follows what was sent so far.
    void form_ends();
    // A new caller on the line; `line_editing`: its terminal shows a prompt
    // and what is typed after it, so text from elsewhere is fitted around
    // them. Output still held for the caller before is dropped.
    void new_caller(bool line_editing);
    // The caller's partly typed line as its screen shows it.
    void set_typed(std::string shown) { typed_ = std::move(shown); }

    bool pending() const { return !spans_.empty(); }
    // What the caller's own held output takes, its bookkeeping included.
    std::size_t held_size() const { return bytes_.size() + spans_.size() * sizeof(Span); }
    // Text from elsewhere is waiting for a form's end.
    bool waiting() const { return !waiting_.empty(); }

    // At the commit: the bytes to send now.
    std::string release();

  private:
    enum class Mark : std::uint8_t { text, caller_line, form_begins, form_ends };
    // One stretch of what was held: text of one kind, or a mark between texts.
    // The caller's own text, echo and screen drawing lie in bytes_ in order;
    // text from elsewhere is kept apart, by its number in elsewhere_.
    struct Span {
        Mark mark;
        Text kind;
        std::size_t at, size;
    };
    void mark(Mark m);
    void track(std::string_view text);
    void fit(std::string& out, std::string_view text);

    std::string bytes_;
    std::vector<std::string> elsewhere_;
    std::vector<Span> spans_;
    std::vector<std::string> waiting_;  // from elsewhere, for after the form
    std::string prompt_;                // sent since the caller's last line, no line end yet
    std::string typed_;
    bool line_editing_ = false;
    bool in_form_ = false;
};

}  // namespace board::channels
