// What a session keeps of the caller's terminal: the character set the user
// chose, and lines typed ahead while a password is checked.
#include "host/board.h"
#include "host/user_charset.h"
#include "sessions/session.h"

#include <sodium.h>

namespace board::sessions {

namespace {
// Lines kept while a password is checked; more are dropped.
constexpr std::size_t MAX_TYPED_AHEAD = 16;
}  // namespace

void Session::use_remembered_charset() {
    std::optional<bool> chosen;
    board_.call(-1, -1, [&] { chosen = remembered_utf8(board_.store(), user_id_); });
    if (chosen) io_.set_utf8(*chosen);
}

void Session::toggle_charset() {
    io_.toggle_utf8();
    board_.call(-1, -1, [&] { remember_utf8(board_.store(), user_id_, io_.utf8()); });
}

void Session::type_ahead(const std::string& text) {
    if (typed_ahead_.size() < MAX_TYPED_AHEAD) typed_ahead_.push_back(text);
}

void Session::replay_typed_ahead() {
    // A form takes keys, not lines: what was typed before it waits for its end.
    while (!typed_ahead_.empty() && mode_ != Mode::waiting && mode_ != Mode::closed &&
           mode_ != Mode::in_form) {
        std::string text = std::move(typed_ahead_.front());
        typed_ahead_.pop_front();
        line(text);
        sodium_memzero(text.data(), text.size());
    }
}

void Session::forget_typed_ahead() {
    for (std::string& text : typed_ahead_)
        sodium_memzero(text.data(), text.size());
    typed_ahead_.clear();
}

}  // namespace board::sessions
