#include "records/disk_reserve.h"

#include "core/log_line.h"

#include <sys/statvfs.h>

namespace board::records {

namespace {
unsigned long long mib(std::uint64_t bytes) {
    return static_cast<unsigned long long>(bytes >> 20);
}
}  // namespace

void DiskReserve::watch(const std::filesystem::path& dir, std::uint64_t reserve) {
    dir_ = dir;
    reserve_ = reserve;
    looked_ms_.reset();
}

std::optional<std::uint64_t> DiskReserve::ask() const {
    if (free_bytes_) return free_bytes_();
    if (dir_.empty()) return std::nullopt;
    struct statvfs fs {};
    if (statvfs(dir_.c_str(), &fs) != 0) return std::nullopt;
    // What an unprivileged writer may use: the blocks kept for root are not.
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool DiskReserve::low(std::int64_t now_ms) {
    if (reserve_ == 0) {
        low_ = false;
        return false;
    }
    if (looked_ms_ && now_ms - *looked_ms_ < LOOK_EVERY_MS) return low_;
    looked_ms_ = now_ms;
    // A disk whose free space cannot be had is taken as it was last seen.
    const std::optional<std::uint64_t> free = ask();
    if (!free) return low_;
    last_free_ = *free;
    const bool low = *free < reserve_;
    if (low != low_) {
        if (low)
            log_event("disk: %llu MiB free, below the reserve of %llu MiB: module calls that "
                      "write wait until space is freed",
                      mib(*free), mib(reserve_));
        else
            log_event("disk: %llu MiB free again: module calls go on", mib(*free));
    }
    low_ = low;
    return low_;
}

}  // namespace board::records
