/*
 * Keeps the raffle's current figures, its draws and one row per day in the database, and hands out
 * a finished snapshot of them. open creates the tables, prepares the statements and publishes what
 * is stored; the record calls throw until it has succeeded. They write in the store's transaction
 * and set changed_, and after_commit then builds a new snapshot and swaps it in. Whoever reads the
 * snapshot takes a shared pointer under a mutex and needs no query.
 */
#include "host/public_raffle.h"

#include "core/local_time.h"
#include "records/store.h"

#include <algorithm>
#include <cstring>

namespace board {

namespace {

// A text field of a module's record: read within its width only.
template <std::size_t N> std::string field(const char (&text)[N]) {
    // A field filled to its last byte has no terminating zero; strnlen then stops at N.
    return std::string(text, strnlen(text, N));
}

// Any value other than credits counts as days, whether it comes from a module or from a stored
// row.
uint8_t unit_of(uint8_t unit) {
    return unit == PUBLIC_UNIT_CREDITS ? PUBLIC_UNIT_CREDITS : PUBLIC_UNIT_DAYS;
}

// Year first, so that comparing the texts compares the dates. MAX(day), ORDER BY day and the
// pruning rely on this, and SQLite's date() gives the same form.
std::string local_date(std::time_t t) {
    return local_time_text(t, "%Y-%m-%d");
}

// Reads the columns by position, in the order draw_columns lists them.
PublicDraw draw_of(const records::detail::Statement& s) {
    PublicDraw d;
    d.at = static_cast<std::time_t>(s.int64(0));
    d.entries = s.int64(1);
    d.jackpot = s.int64(2);
    d.unit = unit_of(static_cast<uint8_t>(s.int64(3)));
    d.winner = s.text(4);
    d.prize = s.text(5);
    return d;
}

// Leaves out the time of the figures, so the same figures published later do not count as a
// change.
bool same_figures(const RaffleSnapshot& a, const RaffleSnapshot& b) {
    return a.jackpot == b.jackpot && a.entry_price == b.entry_price && a.unit == b.unit &&
           a.entries == b.entries && a.days_to_draw == b.days_to_draw && a.prize == b.prize &&
           a.last_winner == b.last_winner && a.amount_won == b.amount_won &&
           a.prize_won == b.prize_won;
}

// Shared by the insert and the select: its order must match both the parameters 1 to 6 in
// record_draw and the columns 0 to 5 in draw_of.
constexpr const char* draw_columns = "at, entries, jackpot, unit, winner, prize";

}  // namespace

// The lock covers only the copy of the pointer. The caller's copy keeps its snapshot alive even
// when a newer one is published meanwhile.
std::shared_ptr<const RaffleSnapshot> PublishedRaffle::current() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

void PublishedRaffle::publish(std::shared_ptr<const RaffleSnapshot> snapshot) {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
}

Status PublicRaffle::open() {
    using records::detail::Statement;
    // The tables come first because SQLite cannot prepare a statement on a table that does not
    // exist. Any records::Error on the way drops the statements prepared so far and becomes a
    // failed Status.
    try {
        sqlite3* db = store_.connection();
        records::detail::exec(
            db, "CREATE TABLE IF NOT EXISTS main.raffle_figures(id INTEGER PRIMARY KEY, at "
                "INTEGER NOT NULL, jackpot INTEGER NOT NULL, entry_price INTEGER NOT NULL, unit "
                "INTEGER NOT NULL, entries INTEGER NOT NULL, days_to_draw INTEGER NOT NULL, prize "
                "TEXT NOT NULL, last_winner TEXT NOT NULL, amount_won INTEGER NOT NULL, prize_won "
                "TEXT NOT NULL)");
        records::detail::exec(
            db, "CREATE TABLE IF NOT EXISTS main.raffle_draws(id INTEGER PRIMARY KEY, at INTEGER "
                "NOT NULL, entries INTEGER NOT NULL, jackpot INTEGER NOT NULL, unit INTEGER NOT "
                "NULL, winner TEXT NOT NULL, prize TEXT NOT NULL)");
        records::detail::exec(db,
                              "CREATE TABLE IF NOT EXISTS main.raffle_days(day TEXT PRIMARY "
                              "KEY, jackpot INTEGER NOT NULL, entries_bought INTEGER NOT NULL)");
        // The id is fixed at 1, so each write replaces the single row of current figures.
        upsert_figures_ = Statement(
            db, "INSERT OR REPLACE INTO main.raffle_figures(id, at, jackpot, entry_price, unit, "
                "entries, days_to_draw, prize, last_winner, amount_won, prize_won) VALUES(1, ?1, "
                "?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        // Within a day the jackpot is overwritten and the entries add up: writes of 3 and then 2
        // bought leave 5, with the later jackpot.
        add_day_ = Statement(db, "INSERT INTO main.raffle_days(day, jackpot, entries_bought) "
                                 "VALUES(?1, ?2, ?3) ON CONFLICT(day) DO UPDATE SET jackpot = "
                                 "excluded.jackpot, entries_bought = entries_bought + "
                                 "excluded.entries_bought");
        prune_days_ = Statement(db, "DELETE FROM main.raffle_days WHERE day <= ?1");
        insert_draw_ = Statement(db, std::string("INSERT INTO main.raffle_draws(") + draw_columns +
                                         ") VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        select_figures_ = Statement(
            db, "SELECT at, jackpot, entry_price, unit, entries, days_to_draw, prize, "
                "last_winner, amount_won, prize_won FROM main.raffle_figures WHERE id = 1");
        select_draws_ = Statement(db, std::string("SELECT ") + draw_columns +
                                          " FROM main.raffle_draws ORDER BY id DESC LIMIT ?1");
        select_days_ =
            Statement(db, "SELECT day, jackpot, entries_bought FROM main.raffle_days ORDER BY day");
        // The rows from ?1 days before the latest on, and the one before them.
        select_recent_days_ = Statement(
            db, "SELECT day, jackpot, entries_bought FROM main.raffle_days WHERE day >= "
                "COALESCE((SELECT MAX(day) FROM main.raffle_days WHERE day < date((SELECT "
                "MAX(day) FROM main.raffle_days), '-' || ?1 || ' days')), '') ORDER BY day");
        // Shows the stored figures at once, before any call records new ones.
        published_.publish(read_snapshot());
    } catch (const records::Error& e) {
        close();
        return failure(std::string("raffle figures: ") + e.what());
    }
    return {};
}

// Empty statements make the record calls throw again instead of stepping a statement that is gone.
void PublicRaffle::close() {
    for (auto* s : {&upsert_figures_, &add_day_, &prune_days_, &insert_draw_, &select_figures_,
                    &select_draws_, &select_days_, &select_recent_days_})
        *s = records::detail::Statement();
}

// Compares the module's figures with the stored row and, if they differ, writes the row, adds to
// today's row and prunes old days, all in one transaction.
void PublicRaffle::record_figures(const PublicFigures& f, std::time_t now) {
    using records::detail::ResetOnExit;
    if (!upsert_figures_) throw records::Error("raffle figures: the database is not open");
    store_.ensure_transaction();
    RaffleSnapshot now_figures;
    now_figures.published = true;
    now_figures.jackpot = f.jackpot;
    now_figures.entry_price = std::max<int32_t>(f.entry_price, 0);
    now_figures.unit = unit_of(f.unit);
    now_figures.entries = std::max<int32_t>(f.entries, 0);
    now_figures.days_to_draw = f.days_to_draw;
    now_figures.prize = field(f.prize);
    now_figures.last_winner = field(f.last_winner);
    now_figures.amount_won = f.amount_won;
    now_figures.prize_won = field(f.prize_won);
    // Most calls (a logon, say) publish what is there already: nothing to write.
    RaffleSnapshot before;
    // Must come before the upsert: the entries bought are worked out from the old count, which the
    // upsert overwrites.
    read_figures(before);
    if (before.published && same_figures(before, now_figures)) return;
    const int64_t entries = now_figures.entries;
    // SQLite reads bound texts at the step: they must outlive it.
    const std::string today = local_date(now);
    const std::string year_ago = local_date(now - std::time_t{DAYS_KEPT} * 86400);
    // Entries bought are what the count rose by; a draw or a reset that
    // empties the raffle buys none.
    const int64_t bought = before.published ? std::max<int64_t>(entries - before.entries, 0) : 0;
    {
        ResetOnExit done(upsert_figures_);
        upsert_figures_.bind(1, static_cast<int64_t>(now));
        upsert_figures_.bind(2, now_figures.jackpot);
        upsert_figures_.bind(3, now_figures.entry_price);
        upsert_figures_.bind(4, int64_t{now_figures.unit});
        upsert_figures_.bind(5, entries);
        upsert_figures_.bind(6, int64_t{now_figures.days_to_draw});
        upsert_figures_.bind_text(7, now_figures.prize);
        upsert_figures_.bind_text(8, now_figures.last_winner);
        upsert_figures_.bind(9, now_figures.amount_won);
        upsert_figures_.bind_text(10, now_figures.prize_won);
        upsert_figures_.step();
    }
    {
        ResetOnExit done(add_day_);
        add_day_.bind_text(1, today);
        add_day_.bind(2, int64_t{f.jackpot});
        // With 10 entries stored, a count of 14 adds 4 and a count of 0 after a draw adds 0. The
        // first figures ever stored also add 0, as there is no earlier count to compare with.
        add_day_.bind(3, bought);
        add_day_.step();
    }
    {
        ResetOnExit done(prune_days_);
        // The day bound here is deleted too, as the statement tests with <=.
        prune_days_.bind_text(1, year_ago);
        prune_days_.step();
    }
    // Reached only when all three writes went through; unchanged figures return earlier and cause
    // no new snapshot.
    changed_ = true;
}

// Adds a row for each call, without comparing it with earlier draws. Its row id gives the order in
// which draws are listed later.
void PublicRaffle::record_draw(const DrawRecord& d, std::time_t now) {
    using records::detail::ResetOnExit;
    if (!insert_draw_) throw records::Error("raffle figures: the database is not open");
    store_.ensure_transaction();
    // The texts outlive the statement's step: SQLite reads them there.
    const std::string winner = field(d.winner), prize = field(d.prize);
    ResetOnExit done(insert_draw_);
    insert_draw_.bind(1, static_cast<int64_t>(now));
    insert_draw_.bind(2, int64_t{std::max<int32_t>(d.entries, 0)});
    insert_draw_.bind(3, int64_t{d.jackpot});
    insert_draw_.bind(4, int64_t{unit_of(d.unit)});
    insert_draw_.bind_text(5, winner);
    insert_draw_.bind_text(6, prize);
    insert_draw_.step();
    changed_ = true;
}

void PublicRaffle::after_commit() {
    // A commit that touched no raffle data costs no query here and leaves the published snapshot
    // in place.
    if (!changed_) return;
    changed_ = false;
    published_.publish(read_snapshot());
}

// Leaves s as it was when nothing has been stored yet, so callers pass a fresh snapshot and can
// tell the case by published. Columns count from 0 here, while the parameters of the upsert count
// from 1.
void PublicRaffle::read_figures(RaffleSnapshot& s) {
    records::detail::ResetOnExit done(select_figures_);
    if (!select_figures_.step()) return;
    s.published = true;
    s.at = static_cast<std::time_t>(select_figures_.int64(0));
    s.jackpot = select_figures_.int64(1);
    s.entry_price = select_figures_.int64(2);
    s.unit = unit_of(static_cast<uint8_t>(select_figures_.int64(3)));
    s.entries = select_figures_.int64(4);
    s.days_to_draw = static_cast<int>(select_figures_.int64(5));
    s.prize = select_figures_.text(6);
    s.last_winner = select_figures_.text(7);
    s.amount_won = select_figures_.int64(8);
    s.prize_won = select_figures_.text(9);
}

// Builds a new object each time instead of changing the published one, which readers may still
// hold. Draws come newest first, days oldest first.
std::shared_ptr<RaffleSnapshot> PublicRaffle::read_snapshot() {
    using records::detail::ResetOnExit;
    auto s = std::make_shared<RaffleSnapshot>();
    read_figures(*s);
    ResetOnExit done(select_draws_);
    select_draws_.bind(1, int64_t{SNAPSHOT_DRAWS});
    while (select_draws_.step())
        s->draws.push_back(draw_of(select_draws_));
    ResetOnExit days_done(select_recent_days_);
    // One less because the latest day counts itself. Were SNAPSHOT_DAYS 30 and the latest row on
    // the 30th of a month, 29 days back is the 1st, which makes 30 dates; the statement adds the
    // last row before them, if there is one.
    select_recent_days_.bind(1, int64_t{SNAPSHOT_DAYS - 1});
    while (select_recent_days_.step())
        s->days.push_back({select_recent_days_.text(0), select_recent_days_.int64(1),
                           select_recent_days_.int64(2)});
    return s;
}

std::vector<PublicDay> PublicRaffle::days() {
    using records::detail::ResetOnExit;
    std::vector<PublicDay> out;
    ResetOnExit done(select_days_);
    while (select_days_.step())
        out.push_back({select_days_.text(0), select_days_.int64(1), select_days_.int64(2)});
    return out;
}

// Uses the snapshot's statement, which gives the newest first, and turns the list round: rows read
// as 3, 2, 1 are returned as 1, 2, 3.
std::vector<PublicDraw> PublicRaffle::draws() {
    using records::detail::ResetOnExit;
    std::vector<PublicDraw> out;
    ResetOnExit done(select_draws_);
    // SQLite takes a negative LIMIT as none. Both users of the statement bind their own limit
    // before stepping, so neither depends on the other's.
    select_draws_.bind(1, -1);  // no limit
    while (select_draws_.step())
        out.push_back(draw_of(select_draws_));
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace board
