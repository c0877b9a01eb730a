// What every front end's line does the same way, whatever carries the bytes
// (telnet, SSH): the caller's typing to the session (lines, keys in a form and
// at the menu), the character set, the echo, and the rules of the board's
// clock (the idle warning and time-out, the logon time limit, the ESC wait).
// A front end feeds in what the caller typed and carries out what the board
// delivers; the rest is here.
#pragma once

#include "server/line.h"
#include "server/utf8_input.h"
#include "sessions/session.h"
#include "telnet/line_assembler.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace board::server {

class PasswordPool;

class CallerLine : public Line, public sessions::SessionIo {
  public:
    // Line
    void send(const std::string& text) override;
    void tick() override;
    std::optional<int64_t> next_due_ms() const override;

    // sessions::SessionIo
    void set_password_mode(bool on) override;
    void set_raw_mode(bool on) override;
    void disconnect() override;
    bool hash_password(const std::string& password, std::function<void(std::string)> done) override;
    bool verify_password(const std::string& hash, const std::string& password,
                         std::function<void(bool)> done) override;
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

    int channel() const { return channel_; }

  protected:
    CallerLine(Board& board, int channel, const config::Settings& settings,
               sessions::Guards& guards, PasswordPool& passwords, std::string address);

    // The front end's own part.
    // Whether the board echoes what the caller types (not the caller's terminal).
    virtual bool board_echoes() const = 0;
    // Nothing waiting to be written, nor held by the board for its commit.
    virtual bool all_sent() const = 0;
    // Ends the connection at once; `how` goes to the audit trail.
    virtual void finish(const std::string& how) = 0;

    // What the caller typed, as the bytes came (UTF-8 when the caller's
    // terminal is): to the session, and the typed text shown after the prompt.
    void typed(std::string_view bytes);
    // The terminal reported its type; it decides the character set unless
    // the user chose one.
    void terminal_type(const std::string& type);
    bool output_pending() const;  // held by the board for this turn's commit

    Board& board_;
    const int channel_;
    const config::Settings& settings_;
    sessions::Session session_;
    bool closing_ = false;  // close once the last output is written
    bool closed_ = false;

  private:
    void take_input(std::string_view data);
    void hold_echo();
    void note_typed();
    int64_t idle_limit_ms() const;
    int64_t logon_limit_ms() const;
    bool logon_overdue(int64_t now) const;  // the caller has had its time to log on

    PasswordPool& passwords_;
    const std::string address_;  // the caller's, as the connection was accepted
    telnet::LineAssembler lines_;
    Utf8Input utf8_input_;
    bool utf8_ = false;
    bool charset_chosen_ = false;           // by the session, not by the terminal's type
    bool idle_warned_ = false;              // since the caller last typed
    int64_t connected_ms_;                  // on the board's clock
    int64_t last_input_ms_;                 // the caller last typed, on the board's clock
    std::optional<int64_t> key_wait_from_;  // input that may hold a lone ESC
};

}  // namespace board::server
