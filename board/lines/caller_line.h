// What every front end's line does the same way, whatever carries the bytes
// (telnet, SSH, the web): the caller's typing to the session (lines, keys in a
// form and at the menu), the character set, the echo, the one queue of what
// the caller is sent with its limit, and the rules of real time (the
// idle warning and time-out, the logon time limit, the ESC wait). A front end
// feeds in what the caller typed, moves the queue's bytes to its transport
// and closes the transport; the rest is here.
#pragma once

#include "lines/hall.h"
#include "lines/line.h"
#include "lines/line_assembler.h"
#include "lines/read_mode.h"
#include "lines/utf8_input.h"
#include "sessions/session.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace board::lines {

struct FrontEndParts;
class PasswordPool;

class CallerLine : public Line, public sessions::SessionIo {
  public:
    // Line
    // Committed board output: the one way to the caller for what it sees.
    void deliver(std::string_view text) final;
    void send(const std::string& text) override;
    // Ends the connection at once (board shutdown).
    void close() final;
    void tick() override;
    std::optional<int64_t> next_due_ms() const override;

    // sessions::SessionIo
    void set_password_mode(bool on) override;
    void set_raw_mode(bool on) override;
    void disconnect() override;
    PasswordWork hash_password(const std::string& password,
                               std::function<void(std::string)> done) override;
    PasswordWork verify_password(const std::string& hash, const std::string& password,
                                 std::function<void(bool)> done) override;
    bool drop_password_work() override;
    void toggle_utf8() override {
        utf8_ = !utf8_;
        charset_chosen_ = true;
    }
    bool utf8() const override { return utf8_; }
    // A choice remembered from an earlier call; a terminal type reported
    // later (SSH's pty comes after the logon) does not undo it.
    void set_utf8(bool on) override {
        utf8_ = on;
        charset_chosen_ = true;
    }
    const std::string& address() const override { return address_; }
    void echo(const std::string& text) override;
    void logged_on() override { hall_ticket_.reset(); }
    int seat(int channel) override;

    int channel() const { return channel_; }

  protected:
    // `ticket`: the connection's place in the hall until its caller logs on.
    CallerLine(FrontEndParts& parts, int channel, std::string address,
               std::unique_ptr<Hall::Ticket> ticket);

    // The front end's own part.
    // Whether the board echoes what the caller types (not the caller's terminal).
    virtual bool board_echoes() const = 0;
    // Whether the transport takes bytes now. Until it does, the board's text
    // waits as it came (CP437): the character set may not be known yet.
    virtual bool transport_open() const = 0;
    // Starts writing `bytes`, which stay where they are until the front end
    // calls written(); one write at a time.
    virtual void transport_write(std::string_view bytes) = 0;
    // Whether transport_write may be called again before written(): the
    // transport keeps the bytes behind those it writes.
    virtual bool transport_takes_more() const { return false; }
    // Whether the transport itself still holds bytes it took.
    virtual bool transport_idle() const { return true; }
    // How long the connection may send nothing at all before it is closed.
    virtual int64_t silence_limit_ms() const;
    // Whether there is nobody to write to (SSH before its channel): what
    // waits is then dropped with the connection.
    virtual bool nobody_to_write_to() const { return false; }
    // Bytes as the transport carries them (telnet doubles its IAC).
    virtual std::string wire_form(std::string text) { return text; }
    // Closes the transport; the line is over.
    virtual void close_transport() = 0;

    // Ends the connection at once; `how` goes to the audit trail.
    void finish(const std::string& how);
    // Bytes came from the other end (typed or not): it is not silent.
    void bytes_came() { heard_ = true; }
    // What the caller typed, as the bytes came (UTF-8 when the caller's
    // terminal is): to the session, and the typed text shown after the prompt.
    // `echoed`: what the transport echoed of them itself.
    void typed(std::string_view bytes, TypedEcho echoed = {});
    // How the next bytes are read, for the transport to echo a line being
    // typed itself; none where it must not (raw input, the bytes on the
    // board's own loop, the line ending).
    std::optional<ReadMode> read_mode() const;
    // The terminal reported its type; it decides the character set unless
    // the user chose one.
    void terminal_type(const std::string& type);
    bool output_pending() const;  // held by the board for this turn's commit
    // Bytes of the front end's own protocol (telnet's negotiation), queued as
    // they are, in order with the caller's text.
    void queue_raw(std::string bytes);
    // The bytes of the last transport_write are on their way.
    void written();
    // The bytes of the last transport_write, for a transport that keeps them
    // itself until they are written; they still count against the limit.
    std::string take_writing() { return std::exchange(writing_, {}); }
    // The transport may have opened, or found room: what waits goes on.
    void pump_output();
    // What waits for the transport to open is not for this caller after all
    // (a client without a terminal).
    void drop_unsent() { unsent_.clear(); }
    // Nothing queued, being written, or held by the board for its commit.
    bool all_sent() const;
    bool writing() const { return writing_size_ != 0; }

    Board& board_;
    int channel_;  // a channel of the hall until the caller has a line
    const config::Settings& settings_;
    sessions::Session session_;
    bool closing_ = false;  // close once the last output is written
    bool closed_ = false;

  private:
    void take_input(std::string_view data);
    // Whether the screen shows the transport's echo where the board's would
    // have gone: none of the board's output went out after it.
    bool echo_in_place(const TypedEcho& echoed) const;
    void hold_echo();
    void note_typed();
    int64_t idle_limit_ms() const;
    int64_t logon_limit_ms() const;
    bool logon_overdue(int64_t now) const;  // the caller has had its time to log on

    void queue(std::string bytes);
    // The transport may close once the caller has had the last output.
    void finish_when_sent();

    PasswordPool& passwords_;
    uint64_t password_work_ = 0;                 // the pool's ticket for the last work asked for
    std::function<void(int channel)> release_;   // gives the line back to the server
    std::function<int(int channel)> seat_;       // a line for the caller
    std::unique_ptr<Hall::Ticket> hall_ticket_;  // until the caller has logged on
    const std::string address_;                  // the caller's, as the connection was accepted
    LineAssembler lines_;
    const bool transport_echoes_;  // the bytes are on an I/O thread, which may echo them
    bool echo_made_ = false;       // the input being taken was echoed by the transport
    std::uint64_t writes_ = 0;     // transport_write calls so far
    Utf8Input utf8_input_;
    bool utf8_ = false;
    bool charset_chosen_ = false;           // by the session, not by the terminal's type
    bool idle_warned_ = false;              // since the caller last typed
    bool heard_ = false;                    // any byte came since connecting
    int64_t connected_ms_;                  // in real ms
    int64_t last_input_ms_;                 // the caller last typed, in real ms
    std::optional<int64_t> key_wait_from_;  // input that may hold a lone ESC
    std::string unsent_;                    // board text (CP437) before the transport opened
    std::string queued_;                    // bytes for the caller, waiting to be written
    std::string writing_;                   // bytes being written now
    std::size_t writing_size_ = 0;          // and how many, also once a transport took them
};

}  // namespace board::lines
