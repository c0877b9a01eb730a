// What a module publishes of its raffle for the public status page, kept in
// board.db: the latest figures, every draw for as long as the board lives,
// and one row a day (the jackpot at the day's end, the entries bought that
// day) for a year. The rows are written inside the call that published them,
// so a call that is rolled back leaves nothing; after each commit that wrote
// any, the board's thread takes a new snapshot for the status page, which
// other threads read without waiting for the board.
#pragma once

#include "core/result.h"
#include "quendril_api.h"
#include "records/statement.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace board::records {
class Store;
}

namespace board {

// One draw as the board keeps it. Texts are the module's bytes (code page 437).
struct PublicDraw {
    std::time_t at = 0;  // when the call that held it ran
    int64_t entries = 0;
    int64_t jackpot = 0;
    uint8_t unit = PUBLIC_UNIT_CREDITS;  // PublicUnit
    std::string winner;
    std::string prize;
};

// One day of the raffle: local date "YYYY-MM-DD".
struct PublicDay {
    std::string date;
    int64_t jackpot = 0;  // at the day's end (the last figures published that day)
    int64_t entries_bought = 0;
};

struct RaffleSnapshot {
    bool published = false;  // false until a module has published figures
    std::time_t at = 0;      // when they were published
    int64_t jackpot = 0;
    int64_t entry_price = 0;  // 0: entries are free
    uint8_t unit = PUBLIC_UNIT_CREDITS;
    int64_t entries = 0;
    int days_to_draw = 0;
    std::string prize;
    std::string last_winner;  // empty before any win
    int64_t amount_won = 0;
    std::string prize_won;
    std::vector<PublicDraw> draws;  // the latest SNAPSHOT_DRAWS, newest first
    // The daily rows a chart of the last SNAPSHOT_DAYS days may draw, oldest
    // first: those of the SNAPSHOT_DAYS days up to the latest row, and the
    // row before them, whose jackpot the days after it carry forward.
    std::vector<PublicDay> days;
};

// The snapshot as the board's thread last took it.
class PublishedRaffle {
  public:
    // Any thread.
    std::shared_ptr<const RaffleSnapshot> current() const;
    // The board's thread.
    void publish(std::shared_ptr<const RaffleSnapshot> snapshot);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const RaffleSnapshot> snapshot_ = std::make_shared<const RaffleSnapshot>();
};

class PublicRaffle {
  public:
    static constexpr int SNAPSHOT_DRAWS = 20;
    static constexpr int DAYS_KEPT = 366;
    static constexpr int SNAPSHOT_DAYS = 30;

    explicit PublicRaffle(records::Store& store) : store_(store) {}

    // Makes the tables when missing, prepares the statements and takes the
    // first snapshot. The store must be open.
    Status open();
    void close();

    // Inside a call, at the board's time `now`. Throw records::Error.
    void record_figures(const PublicFigures& figures, std::time_t now);
    void record_draw(const DrawRecord& draw, std::time_t now);

    // After a commit: a new snapshot when a call of it published anything.
    void after_commit();
    // After a rollback: what it published is gone with it.
    void after_rollback() { changed_ = false; }

    const PublishedRaffle& published() const { return published_; }
    // The daily rows, oldest first, as the transaction sees them.
    std::vector<PublicDay> days();
    // Every draw kept, oldest first, as the transaction sees them.
    std::vector<PublicDraw> draws();

  private:
    void read_figures(RaffleSnapshot& into);  // leaves it unpublished when none are stored
    std::shared_ptr<RaffleSnapshot> read_snapshot();

    records::Store& store_;
    bool changed_ = false;
    PublishedRaffle published_;
    records::detail::Statement upsert_figures_;
    records::detail::Statement add_day_;
    records::detail::Statement prune_days_;
    records::detail::Statement insert_draw_;
    records::detail::Statement select_figures_;
    records::detail::Statement select_draws_;
    records::detail::Statement select_days_;
    records::detail::Statement select_recent_days_;
};

}  // namespace board
