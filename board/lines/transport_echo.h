// The echo of a line being typed, made where the caller's bytes arrive (a
// transport on an I/O thread), so that it never waits for a module call on
// the board's thread. The board says how it reads the next bytes with each
// "read on" (ReadMode); from there this echoes exactly what the board's own
// LineAssembler would, up to and including the first line end. What follows
// a line end is not echoed: the line may change how the rest is read (a form,
// a password). The board then takes the bytes as ever and drops its own echo
// of what this echoed.
#pragma once

#include "lines/line_assembler.h"
#include "lines/read_mode.h"
#include "lines/utf8_input.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace board::lines {

// How `line` reads what comes next, in the caller's character set and with
// the board's decoder as it stands.
ReadMode read_mode_of(const LineAssembler& line, bool utf8, const Utf8Input& input);

class TransportEcho {
  public:
    // Bytes handed over and not yet taken by the board, past which a line
    // being typed is not read ahead: a caller who types without pause is
    // held back by TCP, not by memory.
    static constexpr std::size_t read_ahead = 256;

    struct Made {
        std::string text;  // in the caller's character set, before the transport's own encoding
        TypedEcho mark;    // goes with the bytes to the board
    };

    // The board took the oldest hand-over; `mode`: how it reads what follows
    // (none: raw input, or not told; nothing is echoed). A mode the board
    // gave while more of what was handed waits for it is older than what
    // this side knows, and is not taken.
    void board_took(std::optional<ReadMode> mode);
    // A write of the board's reached the transport, in order before any
    // echo made from now on.
    void board_wrote() { ++writes_seen_; }
    // The data bytes of one read, about to be handed over: what to echo of
    // them now. `echoes`: whether the caller lets the board echo at all.
    Made echo(std::string_view typed, bool echoes);
    // Whether the next read may start now, before the board took what was
    // handed: only while a line is being typed, and not far ahead.
    bool may_read() const;

  private:
    std::deque<std::size_t> handed_;  // sizes of the hand-overs the board has not taken
    std::size_t handed_bytes_ = 0;
    bool live_ = false;  // a line is being typed and no line end was echoed since the board spoke
    LineAssembler line_;
    Utf8Input utf8_input_;
    bool utf8_ = false;
    std::uint64_t writes_seen_ = 0;
};

}  // namespace board::lines
