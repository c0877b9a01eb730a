// The free space kept on the data directory's disk. Below it the board starts
// no module call that may write (board/host decides which), so that a full
// disk does not stop the board in the middle of its callers' work: what only
// reads goes on, and the held calls go on once space returns. The file system
// is asked (statvfs) at most once a second; a test gives the free bytes itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace board::records {

class DiskReserve {
  public:
    // The free bytes, or nothing when they cannot be had.
    using FreeBytes = std::function<std::optional<std::uint64_t>()>;
    static constexpr std::int64_t LOOK_EVERY_MS = 1000;

    // Watches the disk of `dir`, keeping `reserve` bytes free (0: none).
    void watch(const std::filesystem::path& dir, std::uint64_t reserve);
    void set_reserve(std::uint64_t reserve) { reserve_ = reserve; }
    std::uint64_t reserve() const { return reserve_; }
    // Replaces statvfs (tests).
    void set_free_bytes(FreeBytes free_bytes) { free_bytes_ = std::move(free_bytes); }

    // Whether the disk is below the reserve, looking again when the last look
    // is LOOK_EVERY_MS old at `now_ms`. A change is logged once, each way.
    bool low(std::int64_t now_ms);
    // The free bytes as last seen.
    std::uint64_t last_free() const { return last_free_; }

  private:
    std::optional<std::uint64_t> ask() const;

    std::filesystem::path dir_;
    std::uint64_t reserve_ = 0;
    FreeBytes free_bytes_;
    std::optional<std::int64_t> looked_ms_;
    std::uint64_t last_free_ = 0;
    bool low_ = false;
};

// What a caller is told, on a line of its own, of a call held for the disk.
inline constexpr const char* DISK_FULL_TEXT =
    "The board's disk is full; this has to wait until space is freed. Please try again later.";

}  // namespace board::records
