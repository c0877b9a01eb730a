// A moment as local time in a strftime format: the stamps in the names of
// backups and of what a restore or a load keeps.
#pragma once

#include <ctime>
#include <string>

namespace board {

inline std::string local_time_text(std::time_t at, const char* format) {
    std::tm tm{};
    localtime_r(&at, &tm);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &tm);
    return std::string(text, n);
}

// "YYYYmmdd-HHMMSS" of now, for file and folder names that sort by time.
inline std::string file_stamp_now() {
    return local_time_text(std::time(nullptr), "%Y%m%d-%H%M%S");
}

}  // namespace board
