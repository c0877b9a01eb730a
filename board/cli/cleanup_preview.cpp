/*
 * Runs `records dump` through run_anywhere, gathers its pieces into one string, and words a
 * sentence from one byte of the first dumped record.
 */
#include "cli/cleanup_preview.h"

#include "cli/route.h"
#include "control/commands.h"

namespace board::cli {

namespace {

// The raffle's day counter (DBDAY) in the settings record: the days left to
// its draw; the cleanup that finds 1 (or 0) draws.
constexpr std::size_t DAYS_LEFT_AT = 10;

}  // namespace

std::string cleanup_preview_of(const std::string& settings_hex) {
    std::string bytes;
    const std::string line = settings_hex.substr(0, settings_hex.find('\n'));
    // Reading offset 10 takes at least 11 bytes, so a record of 10 or fewer gives an empty string,
    // as bad hex does; cleanup_preview then says that there are no settings yet.
    if (!control::from_hex(line, bytes) || bytes.size() <= DAYS_LEFT_AT) return {};
    // The cast keeps a byte such as 0xC8 at 200; as a signed char it would be negative and pass
    // for a draw day.
    const int days = static_cast<unsigned char>(bytes[DAYS_LEFT_AT]);
    if (days <= 1)
        return "The raffle draws today (or starts again when it has fewer than 2 entries).";
    return "The raffle counts down from " + std::to_string(days) + " to " +
           std::to_string(days - 1) + " days left.";
}

std::string cleanup_preview(const std::filesystem::path& data_dir, const Installation& inst) {
    std::string dump;
    const control::CommandResult r =
        run_anywhere(data_dir, inst, {"records", "dump", "QUENDDAT.DAT"},
                     [&dump](std::string_view piece) { dump += piece; });
    std::string said = r.status == 0 ? cleanup_preview_of(dump) : std::string();
    if (said.empty()) said = "The raffle has no settings yet: it starts its first countdown.";
    return "This runs the daily cleanup now. " + said;
}

}  // namespace board::cli
