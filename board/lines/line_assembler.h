// Builds the caller's input lines for the board's prompts from the data bytes
// a front end yields (telnet's once its protocol is taken out).
//
// Line mode: CR LF, CR NUL, a lone CR and a bare LF each end one line, also
// when the CR and what follows arrive in separate reads. BS and DEL erase the
// last character; every other control byte (NUL, ESC, TAB, ...) is dropped.
// Bytes 0x20 to 0x7E and 0x80 to 0xFF (CP437) are kept; past the maximum
// length further characters are dropped until the line ends.
//
// Raw mode, for full-screen forms: every data byte is handed over as it is,
// except that CR LF and CR NUL become a single CR. Nothing is echoed.
//
// Echo is plain text, queued for the board to send through Protocol::encode.
// Echo::password echoes '*' for each character kept, so the caller sees that
// keys arrive but not what they are; erasing echoes "\b \b" in both echo modes,
// and the end of a line echoes CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace board::lines {

enum class Echo : std::uint8_t { off, on, password };

class LineAssembler {
  public:
    static constexpr std::size_t default_max_length = 255;

    explicit LineAssembler(std::size_t max_length = default_max_length);

    // Applies to the line being typed; a longer partial line is cut.
    void set_max_length(std::size_t max_length);
    std::size_t max_length() const { return max_length_; }

    void set_echo(Echo mode) { echo_mode_ = mode; }
    Echo echo() const { return echo_mode_; }

    // Switching mode drops a partly typed line; completed lines and raw bytes
    // not yet taken stay.
    void set_raw(bool raw);
    bool raw() const { return raw_mode_; }

    void feed(std::string_view data);
    // Feeds up to and including the first line end; returns the bytes taken.
    // What follows may be meant for another mode (keys typed ahead for a form
    // the line opens).
    std::size_t feed_line(std::string_view data);

    // The oldest completed line, without its line end.
    std::optional<std::string> next_line();
    // Raw-mode bytes received so far; empties the queue.
    std::string take_raw();
    // Echo to send; empties the queue.
    std::string take_echo();

    // The line typed so far.
    const std::string& partial() const { return line_; }
    // A CR ended the last line: a LF or NUL next belongs to it.
    bool after_cr() const { return after_cr_; }
    // Goes on with a line typed so far whose text is known elsewhere (the
    // board's): only its length counts here, for erasing and the maximum.
    void take_up(std::size_t typed, bool after_cr);

  private:
    void end_line();
    void erase();
    void append(char c);

    std::size_t max_length_;
    Echo echo_mode_ = Echo::on;
    bool raw_mode_ = false;
    bool after_cr_ = false;  // a CR ended the last line; a following LF or NUL belongs to it
    std::string line_;
    std::deque<std::string> lines_;
    std::string raw_;
    std::string echo_;
};

}  // namespace board::lines
