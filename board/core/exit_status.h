// The statuses quendril-board ends with, in one table: the program returns
// them and its manual page lists them.
#pragma once

#include <array>
#include <string_view>

namespace board {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;  // the command could not do what it was asked
inline constexpr int EXIT_USAGE = 2;   // the command line was refused, or could not be confirmed
// A commit or the flush behind it failed, or a call ended by an exception: the
// board stopped at once, with nothing of the failed work kept or told.
inline constexpr int EXIT_STOPPED = 70;

struct ExitStatusMeaning {
    int status;
    std::string_view meaning;
};

inline constexpr std::array<ExitStatusMeaning, 4> EXIT_STATUSES{{
    {EXIT_DONE, "Done: the command did what it was asked, or serve was stopped by SIGINT or "
                "SIGTERM."},
    {EXIT_FAILED,
     "The command failed and said why on standard error: no board in the data directory, a "
     "user or file that is not there, a faulty board.toml, a directory served already, a "
     "question not answered with yes, a port that cannot be listened on."},
    {EXIT_USAGE, "The command line was refused: an unknown command or option, a missing or "
                 "bad value or argument, or a command that asks first, given neither a "
                 "terminal nor --yes."},
    {EXIT_STOPPED, "The board stopped because a commit of board.db, or the flush of its "
                   "journal behind it, failed, or a module's call ended by an exception; "
                   "nothing of that work was kept or reached a caller. The reason is on "
                   "standard error and in AUDIT.LOG."},
}};

}  // namespace board
