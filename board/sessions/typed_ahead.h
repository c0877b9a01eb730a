// Lines a caller types while a password is worked on, kept to be answered
// once it is done. They may hold a password: each is wiped once used.
#pragma once

#include <deque>
#include <optional>
#include <string>

namespace board::sessions {

class TypedAhead {
  public:
    void keep(const std::string& text);  // past a few lines, more are dropped
    // The oldest line kept; the caller wipes it after use.
    std::optional<std::string> next();
    void forget();

  private:
    std::deque<std::string> lines_;
};

}  // namespace board::sessions
