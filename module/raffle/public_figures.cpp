#include "raffle/public_figures.h"

#include "frame/module.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies a stored text field into a published one, read within the stored
// width and cut to leave the published field's terminator.
template <std::size_t N, std::size_t M> void copy_field(char (&to)[N], const char (&from)[M]) {
    const std::size_t n = std::min(strnlen(from, M), N - 1);
    std::memcpy(to, from, n);
    std::memset(to + n, 0, N - n);
}

uint8_t public_unit() {
    return settings.DBDAYCRED == 0 ? PUBLIC_UNIT_CREDITS : PUBLIC_UNIT_DAYS;
}

// Before the first win the winner field holds the default "Nobody".
bool has_winner() {
    char win[sizeof settings.DBWIN + 1];
    field_text(settings.DBWIN, win);
    return win[0] != '\0' && same_text(win, "Nobody") == 0;
}

}  // namespace

void publish_public_figures() {
    PublicFigures f{};
    f.jackpot = settings.DBJP;
    f.entry_price = settings.DBCHARGE == 1 ? std::max<int32_t>(settings.DBCOST, 0) : 0;
    f.entries = count_players();
    f.unit = public_unit();
    f.days_to_draw = settings.DBDAY;
    copy_field(f.prize, settings.DBWON);
    if (has_winner()) {
        f.amount_won = settings.DBAWON;
        copy_field(f.last_winner, settings.DBWIN);
        copy_field(f.prize_won, settings.DBWON1);
    }
    publish_figures(&f);
}

void publish_held_draw(const char* winner, int32_t entries, int32_t jackpot) {
    DrawRecord d{};
    d.entries = entries;
    d.jackpot = jackpot;
    d.unit = public_unit();
    const std::size_t n = std::min(std::strlen(winner), sizeof d.winner - 1);
    std::memcpy(d.winner, winner, n);
    copy_field(d.prize, settings.DBWON);
    publish_draw(&d);
}
