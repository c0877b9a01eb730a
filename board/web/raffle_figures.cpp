/*
 * Converts the raffle snapshot into values ready to show: texts to UTF-8, units to words, winners
 * to names or the anonymous wording. The HTML and JSON writers work from the result alone and so
 * need neither the setting nor the code page.
 */
#include "web/raffle_figures.h"

#include "lines/cp437.h"

namespace board::web {

const char* unit_word(uint8_t unit) {
    // Any value other than credits reads as days.
    return unit == PUBLIC_UNIT_CREDITS ? "credits" : "days";
}

RaffleFigures raffle_figures(const RaffleSnapshot& s, bool user_ids, const std::string& today) {
    // The module's texts are in the board's code page, as its callers see them.
    const auto text = [](const std::string& t) { return lines::cp437_to_utf8(t); };
    // The last winner and the winner of each draw both pass through here, so one setting governs
    // them alike.
    const auto winner = [&](const std::string& id) {
        return user_ids ? text(id) : std::string(ANONYMOUS_WINNER);
    };
    RaffleFigures f;
    f.published = s.published;
    f.jackpot = s.jackpot;
    f.unit = unit_word(s.unit);
    f.prize = text(s.prize);
    f.entry_price = s.entry_price;
    f.entries = s.entries;
    f.days_to_draw = s.days_to_draw;
    f.has_winner = !s.last_winner.empty();
    if (f.has_winner) {
        f.last_winner = winner(s.last_winner);
        f.amount_won = s.amount_won;
        f.prize_won = text(s.prize_won);
    }
    for (const PublicDraw& d : s.draws)
        f.draws.push_back(
            {d.at, d.entries, d.jackpot, unit_word(d.unit), text(d.prize), winner(d.winner)});
    if (s.published) f.days = raffle_days(s.days, today);
    return f;
}

}  // namespace board::web
