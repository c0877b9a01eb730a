#include "lines/caller_line.h"

#include "core/log_line.h"
#include "forms/keys.h"
#include "host/board.h"
#include "lines/cp437.h"
#include "lines/front_end.h"
#include "lines/io_threads.h"
#include "lines/password_pool.h"
#include "lines/transport_echo.h"
#include "sessions/idle_warning.h"
#include "sessions/terminal_types.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace board::lines {

namespace {
// How a call ends when the connection goes after the board's goodbye; the
// session has put its own reason in the trail already when it said goodbye.
constexpr const char* HUNG_UP = "the caller hung up";

sessions::SessionIo::PasswordWork work_of(PasswordPool::Admission admission) {
    using Work = sessions::SessionIo::PasswordWork;
    switch (admission) {
    case PasswordPool::Admission::started:
        return Work::started;
    case PasswordPool::Admission::waiting:
        return Work::waiting;
    case PasswordPool::Admission::refused:
        break;
    }
    return Work::refused;
}
}  // namespace

CallerLine::CallerLine(FrontEndParts& parts, int channel, std::string address,
                       std::unique_ptr<Hall::Ticket> ticket)
    : board_(parts.board), channel_(channel), settings_(parts.settings),
      session_(parts.board, channel, parts.settings, parts.guards, *this),
      passwords_(parts.passwords), release_(parts.slots.release), seat_(parts.slots.seat),
      hall_ticket_(std::move(ticket)), address_(std::move(address)),
      transport_echoes_(!parts.io.on_board_loop()), connected_ms_(parts.board.clock().now_ms()),
      last_input_ms_(connected_ms_) {}

int CallerLine::seat(int channel) {
    if (!seat_) return channel;
    const int line = seat_(channel);
    if (line >= 0) channel_ = line;
    return line;
}

int64_t CallerLine::silence_limit_ms() const {
    return int64_t{settings_.silence_seconds} * 1000;
}

void CallerLine::deliver(std::string_view text) {
    if (closed_ || text.empty()) return;
    if (!transport_open()) {
        unsent_ += text;
        return queue({});  // counts against the limit all the same
    }
    queue(wire_form(utf8() ? cp437_to_utf8(text) : std::string(text)));
}

void CallerLine::queue_raw(std::string bytes) {
    if (closed_ || bytes.empty()) return;
    queue(std::move(bytes));
}

void CallerLine::queue(std::string bytes) {
    queued_ += bytes;
    // A caller who does not read is dropped before the queue grows without end.
    if (unsent_.size() + queued_.size() + writing_size_ > settings_.output_limit) {
        log_event("line %d dropped: output not read", channel_);
        unsent_.clear();
        queued_.clear();
        return finish(HUNG_UP);
    }
    pump_output();
}

void CallerLine::pump_output() {
    if (closed_ || !transport_open()) return;
    if (!unsent_.empty()) {
        // The transport is open: the character set is known by now.
        const std::string text = std::exchange(unsent_, {});
        queued_ += wire_form(utf8() ? cp437_to_utf8(text) : text);
    }
    if (writing_size_ != 0) return;
    if (queued_.empty()) return finish_when_sent();
    writing_.swap(queued_);
    queued_.clear();
    writing_size_ = writing_.size();
    ++writes_;
    transport_write(writing_);
}

void CallerLine::written() {
    writing_.clear();
    writing_size_ = 0;
    pump_output();
}

bool CallerLine::all_sent() const {
    // Output of this loop turn's calls reaches the queue only at their commit.
    const bool nothing_left = unsent_.empty() && queued_.empty() && writing_size_ == 0;
    return (nothing_left || nobody_to_write_to()) && transport_idle() && !output_pending();
}

void CallerLine::finish_when_sent() {
    if (closing_ && all_sent()) finish(HUNG_UP);
}

void CallerLine::close() {
    session_.hang_up("the board shut down");
    // The board's goodbye goes to the transport even while an earlier write
    // has not been told to be on its way yet, where the transport takes it.
    if (!closed_ && writing_size_ != 0 && !queued_.empty() && transport_open() &&
        transport_takes_more()) {
        writing_size_ += queued_.size();
        writing_ = std::exchange(queued_, {});
        ++writes_;
        transport_write(writing_);
    }
    finish("the board shut down");
}

void CallerLine::finish(const std::string& how) {
    if (closed_) return;
    closed_ = true;
    session_.hang_up(how);
    board_.caller_gone(channel_);
    hall_ticket_.reset();
    close_transport();
    if (release_) release_(channel_);
}

void CallerLine::typed(std::string_view bytes, TypedEcho echoed) {
    // Once the board has said goodbye, what the caller types is not wanted:
    // it must not pile up while the last output drains, nor keep the line.
    if (closing_ || closed_ || bytes.empty()) return;
    last_input_ms_ = board_.clock().now_ms();
    key_wait_from_ = last_input_ms_;
    idle_warned_ = false;
    // What the transport echoed is not echoed again, unless output of the
    // board's went out after that echo (a message drew the prompt again with
    // the line as the board knew it): the board's echo then puts it right.
    const std::size_t echoed_bytes =
        echo_in_place(echoed) ? std::min(echoed.bytes, bytes.size()) : 0;
    const auto to_board = [this](std::string_view b) {
        return utf8_ ? utf8_input_.to_cp437(b) : std::string(b);
    };
    // Both in the character set the bytes came in, whatever the line changes.
    const std::string echoed_part = to_board(bytes.substr(0, echoed_bytes));
    const std::string rest = to_board(bytes.substr(echoed_bytes));
    if (!echoed_part.empty()) {
        echo_made_ = true;
        take_input(echoed_part);
        echo_made_ = false;
    }
    take_input(rest);
    note_typed();
    // What the board answers is sent once this turn's calls are on disk; a
    // caller who types ahead without reading would have it pile up before
    // that, so it is bounded like the queue of output the caller has not read.
    if (!closed_ && board_.channels().at(channel_).output.held_size() > settings_.output_limit) {
        log_event("line %d dropped: output not read", channel_);
        finish(HUNG_UP);
    }
}

void CallerLine::terminal_type(const std::string& type) {
    // A choice the user made at an earlier call wins over the type.
    if (!charset_chosen_) utf8_ = sessions::utf8_by_terminal_type(type);
}

void CallerLine::take_input(std::string_view data) {
    // In line mode a line at a time, so that what is typed ahead behind a
    // line that opens a form (or the menu) is read in the next mode. In a form
    // a byte at a time, so that keys behind the one that ends it come back as
    // lines. At the main menu as much as its keys take: a key acts at once,
    // the line end typed with it is its own, and what follows a key that
    // leads into a module is that module's lines.
    std::string rest(data);
    while (!rest.empty() && !closed_ && !closing_) {
        if (!lines_.raw()) {
            rest.erase(0, lines_.feed_line(rest));
            hold_echo();
            while (auto line = lines_.next_line()) {
                board_.channels().at(channel_).output.caller_line();
                session_.line(*line);
                if (closed_ || closing_ || lines_.raw()) break;
            }
            continue;
        }
        if (session_.mode() == sessions::Session::Mode::in_form) {
            lines_.feed(std::string_view(rest).substr(0, 1));
            rest.erase(0, 1);
            if (std::string keys = lines_.take_raw(); !keys.empty()) session_.keys(keys);
            continue;
        }
        lines_.feed(rest);
        rest.clear();
        std::string keys = lines_.take_raw();
        while (!keys.empty() && lines_.raw() && !closed_ && !closing_) {
            const std::size_t used = session_.keys(keys);
            if (used == 0) break;
            keys.erase(0, used);
        }
        if (!lines_.raw()) rest = std::move(keys);
    }
}

bool CallerLine::echo_in_place(const TypedEcho& echoed) const {
    return echoed.bytes != 0 && echoed.writes_seen == writes_ && unsent_.empty() &&
           queued_.empty() && !output_pending();
}

std::optional<ReadMode> CallerLine::read_mode() const {
    if (!transport_echoes_ || closing_ || closed_ || lines_.raw()) return std::nullopt;
    return read_mode_of(lines_, utf8_, utf8_input_);
}

void CallerLine::hold_echo() {
    if (echo_made_)
        lines_.take_echo();  // on the caller's screen already
    else if (board_echoes())
        board_.hold_text(channel_, channels::Text::echo, lines_.take_echo());
    else
        lines_.take_echo();
}

void CallerLine::echo(const std::string& text) {
    if (board_echoes()) board_.hold_text(channel_, channels::Text::echo, text);
}

void CallerLine::note_typed() {
    // What the caller's screen shows after the prompt: a password not at all
    // (or as stars), any other line as typed.
    const std::string& typed = lines_.partial();
    auto& output = board_.channels().at(channel_).output;
    switch (lines_.echo()) {
    case Echo::on:
        return output.set_typed(typed);
    case Echo::password:
        return output.set_typed(std::string(typed.size(), '*'));
    case Echo::off:
        return output.set_typed({});
    }
}

void CallerLine::send(const std::string& text) {
    if (closed_ || text.empty()) return;
    board_.hold_text(channel_, channels::Text::own, text);
}

bool CallerLine::output_pending() const {
    return board_.output_pending(channel_);
}

void CallerLine::set_password_mode(bool on) {
    // A password is not echoed at all, not even as stars.
    lines_.set_echo(on ? Echo::off : Echo::on);
    note_typed();
}

void CallerLine::set_raw_mode(bool on) {
    lines_.set_raw(on);
    note_typed();
}

void CallerLine::disconnect() {
    if (!closing_) last_input_ms_ = board_.clock().now_ms();  // the wait for the last output
    closing_ = true;
    pump_output();
    if (!closed_ && all_sent()) finish(HUNG_UP);
}

void CallerLine::tick() {
    if (closed_) return;
    const int64_t now = board_.clock().now_ms();
    if (key_wait_from_ && now >= *key_wait_from_ + forms::KeyDecoder::ESCAPE_WAIT_MS)
        key_wait_from_.reset();
    if (session_.mode() == sessions::Session::Mode::in_form) {
        board_.form_tick(channel_);
        session_.refresh();
    }
    if (closing_ && all_sent()) return finish(HUNG_UP);
    session_.tick();
    if (closed_) return;
    if (auto warn_at = sessions::idle_warning_due(last_input_ms_, idle_limit_ms());
        !closing_ && !idle_warned_ && warn_at && now >= *warn_at) {
        idle_warned_ = true;
        sessions::warn_idle(board_, channel_);
    }
    if (!heard_ && !closing_ && now - connected_ms_ >= silence_limit_ms()) {
        // Nothing came at all, not even a terminal's negotiation: nobody is
        // there to tell.
        session_.hang_up("the caller sent nothing");
        return finish(HUNG_UP);
    }
    if (!closing_ && logon_overdue(now)) {
        send("\r\nYou did not log on in time. Goodbye.\r\n");
        session_.hang_up("the time to log on ran out");
        return disconnect();
    }
    if (now - last_input_ms_ > idle_limit_ms()) {
        // A caller who does not read its last output is not waited for longer.
        if (closing_) return finish(HUNG_UP);
        send("\r\nYou have been idle too long. Goodbye.\r\n");
        session_.hang_up("idle too long");
        disconnect();
    }
}

std::optional<int64_t> CallerLine::next_due_ms() const {
    if (closed_) return std::nullopt;
    // A form ended by a call elsewhere, or the last output written: at once
    // (any time already past will do).
    const bool in_form = session_.mode() == sessions::Session::Mode::in_form;
    if ((in_form && !board_.in_form(channel_)) || (closing_ && all_sent()))
        return std::numeric_limits<int64_t>::min();
    int64_t due = last_input_ms_ + idle_limit_ms() + 1;
    if (auto warn_at = sessions::idle_warning_due(last_input_ms_, idle_limit_ms());
        !closing_ && !idle_warned_ && warn_at)
        due = std::min(due, *warn_at);
    // A password waiting its turn under the logon throttle.
    if (auto guess = session_.next_due_ms()) due = std::min(due, *guess);
    if (!closing_ && !board_.channels().at(channel_).logged_on)
        due = std::min(due, connected_ms_ + logon_limit_ms() + 1);
    if (!heard_ && !closing_) due = std::min(due, connected_ms_ + silence_limit_ms());
    // An ESC that started the input is dropped once it has waited its time.
    if (in_form && key_wait_from_)
        due = std::min(due, *key_wait_from_ + forms::KeyDecoder::ESCAPE_WAIT_MS);
    return due;
}

int64_t CallerLine::idle_limit_ms() const {
    return int64_t{settings_.idle_minutes} * 60'000;
}

int64_t CallerLine::logon_limit_ms() const {
    return int64_t{settings_.logon_minutes} * 60'000;
}

bool CallerLine::logon_overdue(int64_t now) const {
    return !board_.channels().at(channel_).logged_on && now - connected_ms_ > logon_limit_ms();
}

CallerLine::PasswordWork CallerLine::hash_password(const std::string& password,
                                                   std::function<void(std::string)> done) {
    const PasswordPool::Taken taken = passwords_.hash(password, std::move(done));
    password_work_ = taken.ticket;
    return work_of(taken.admission);
}

CallerLine::PasswordWork CallerLine::verify_password(const std::string& hash,
                                                     const std::string& password,
                                                     std::function<void(bool)> done) {
    const PasswordPool::Taken taken = passwords_.verify(hash, password, std::move(done));
    password_work_ = taken.ticket;
    return work_of(taken.admission);
}

bool CallerLine::drop_password_work() {
    return passwords_.withdraw(std::exchange(password_work_, 0));
}

}  // namespace board::lines
