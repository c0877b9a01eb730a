/*
 * Holds at most 16 lines in arrival order, silently dropping later ones, and hands them back
 * oldest first.
 */
#include "sessions/typed_ahead.h"

#include <sodium.h>

namespace board::sessions {

namespace {
constexpr std::size_t MOST_KEPT = 16;
}  // namespace

void TypedAhead::keep(const std::string& text) {
    if (lines_.size() < MOST_KEPT) lines_.push_back(text);
}

std::optional<std::string> TypedAhead::next() {
    if (lines_.empty()) return std::nullopt;
    std::optional<std::string> text(std::move(lines_.front()));
    lines_.pop_front();
    return text;
}

void TypedAhead::forget() {
    // Zeroed before clear(), which frees the strings' memory without erasing it.
    for (std::string& text : lines_)
        sodium_memzero(text.data(), text.size());
    lines_.clear();
}

}  // namespace board::sessions
