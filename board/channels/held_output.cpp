#include "channels/held_output.h"

#include <utility>

namespace board::channels {

namespace {
// Longer text without a line end is no prompt: it is not drawn again.
constexpr std::size_t LONGEST_PROMPT = 512;
const char* const ERASE_LINE = "\r\x1b[K";
}  // namespace

void HeldOutput::hold(Text kind, std::string_view text) {
    if (text.empty()) return;
    if (kind == Text::elsewhere) {
        spans_.push_back({Mark::text, kind, elsewhere_.size(), text.size()});
        elsewhere_.emplace_back(text);
        return;
    }
    if (!spans_.empty() && spans_.back().mark == Mark::text && spans_.back().kind == kind)
        spans_.back().size += text.size();
    else
        spans_.push_back({Mark::text, kind, bytes_.size(), text.size()});
    bytes_ += text;
}

void HeldOutput::mark(Mark m) {
    spans_.push_back({m, Text::own, 0, 0});
}

void HeldOutput::caller_line() {
    mark(Mark::caller_line);
}

void HeldOutput::form_begins() {
    mark(Mark::form_begins);
}

void HeldOutput::form_ends() {
    mark(Mark::form_ends);
}

void HeldOutput::new_caller(bool line_editing) {
    bytes_.clear();
    elsewhere_.clear();
    spans_.clear();
    waiting_.clear();
    prompt_.clear();
    typed_.clear();
    in_form_ = false;
    line_editing_ = line_editing;
}

void HeldOutput::track(std::string_view text) {
    const std::size_t end = text.find_last_of("\r\n");
    if (end == std::string_view::npos)
        prompt_ += text;
    else
        prompt_.assign(text.substr(end + 1));
    if (prompt_.size() > LONGEST_PROMPT) prompt_.clear();
}

void HeldOutput::fit(std::string& out, std::string_view text) {
    if (!line_editing_ || (prompt_.empty() && typed_.empty())) {
        out += text;
        track(text);
        return;
    }
    // The prompt line is erased and the text takes its place; then the prompt
    // and the typed text come back below it.
    const std::size_t start = text.find_first_not_of("\r\n");
    if (start == std::string_view::npos) return;
    text.remove_prefix(start);
    out += ERASE_LINE;
    out += text;
    if (text.back() != '\n') out += "\r\n";
    out += prompt_;
    out += typed_;
}

std::string HeldOutput::release() {
    // The caller's own bytes go out as they were held; the spans only follow
    // the screen: the prompt, and whether a form is on it.
    std::string out = std::move(bytes_);
    bytes_.clear();
    std::vector<std::string> elsewhere;
    for (const Span& s : spans_) {
        switch (s.mark) {
        case Mark::caller_line:
            prompt_.clear();
            continue;
        case Mark::form_begins:
            in_form_ = true;
            prompt_.clear();
            continue;
        case Mark::form_ends:
            in_form_ = false;
            prompt_.clear();
            for (std::string& w : waiting_)
                elsewhere.push_back(std::move(w));
            waiting_.clear();
            continue;
        case Mark::text:
            break;
        }
        if (s.kind == Text::elsewhere) {
            (in_form_ ? waiting_ : elsewhere).push_back(std::move(elsewhere_[s.at]));
            continue;
        }
        const std::string_view text = std::string_view(out).substr(s.at, s.size);
        switch (s.kind) {
        case Text::own:
            track(text);
            break;
        case Text::echo:
            if (text.find('\n') != std::string_view::npos) prompt_.clear();
            break;
        case Text::screen:
            prompt_.clear();
            break;
        case Text::elsewhere:
            break;
        }
    }
    spans_.clear();
    elsewhere_.clear();
    // Text from elsewhere goes last: the caller's own output and echo of this
    // commit are on the screen by then, so the prompt and typed text are known.
    for (std::string& text : elsewhere) {
        if (in_form_)
            waiting_.push_back(std::move(text));
        else
            fit(out, text);
    }
    return out;
}

}  // namespace board::channels
