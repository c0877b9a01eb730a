/*
 * Turns typed bytes into completed lines, raw bytes and echo text, each held until its own take
 * call. feed() repeats feed_line(), which sends each line-mode byte to end_line(), erase() or
 * append(); these change line_ and echo_ together. after_cr_ outlives a call, so a CR LF split
 * between two reads still ends one line.
 */
#include "lines/line_assembler.h"

#include <algorithm>
#include <utility>

namespace board::lines {

namespace {
constexpr char NUL = '\0';
constexpr char BS = '\x08';
constexpr char DEL = '\x7F';
}  // namespace

LineAssembler::LineAssembler(std::size_t max_length) : max_length_(max_length) {}

void LineAssembler::set_max_length(std::size_t max_length) {
    max_length_ = max_length;
    if (line_.size() > max_length_) line_.resize(max_length_);
}

void LineAssembler::set_raw(bool raw) {
    raw_mode_ = raw;
    line_.clear();
}

void LineAssembler::take_up(std::size_t typed, bool after_cr) {
    line_.assign(std::min(typed, max_length_), ' ');
    after_cr_ = after_cr;
}

void LineAssembler::feed(std::string_view data) {
    // Ends because feed_line() takes at least one byte of non-empty data.
    while (!data.empty())
        data.remove_prefix(feed_line(data));
}

std::size_t LineAssembler::feed_line(std::string_view data) {
    for (std::size_t at = 0; at < data.size(); ++at) {
        const char c = data[at];
        if (after_cr_) {
            // Cleared by whatever byte comes next, so one CR absorbs at most one LF or NUL:
            // "a\r\n\n" gives "a" and then an empty line.
            after_cr_ = false;
            if (c == '\n' || c == NUL) continue;
        }
        // Set ahead of the raw branch, since raw mode drops the LF or NUL after a CR too.
        if (c == '\r') after_cr_ = true;
        if (raw_mode_) {
            raw_.push_back(c);
            continue;
        }
        if (c == '\r' || c == '\n') {
            end_line();
            return at + 1;
        } else if (c == BS || c == DEL) {
            erase();
        } else if (static_cast<std::uint8_t>(c) >= 0x20) {
            // The cast matters where char is signed: 0x80 to 0xFF would compare as negative and be
            // dropped.
            append(c);
        }
    }
    return data.size();
}

void LineAssembler::end_line() {
    lines_.push_back(std::exchange(line_, {}));
    if (echo_mode_ != Echo::off) echo_ += "\r\n";
}

void LineAssembler::erase() {
    if (line_.empty()) return;
    line_.pop_back();
    if (echo_mode_ != Echo::off) echo_ += "\b \b";
}

void LineAssembler::append(char c) {
    if (line_.size() >= max_length_) return;
    line_.push_back(c);
    if (echo_mode_ == Echo::on) echo_.push_back(c);
    if (echo_mode_ == Echo::password) echo_.push_back('*');
}

std::optional<std::string> LineAssembler::next_line() {
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

std::string LineAssembler::take_raw() {
    return std::exchange(raw_, {});
}

std::string LineAssembler::take_echo() {
    return std::exchange(echo_, {});
}

}  // namespace board::lines
