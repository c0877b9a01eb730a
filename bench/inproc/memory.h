// Resident memory of this process.
#pragma once

#include <cstdint>

namespace bench {

// VmRSS from /proc/self/status, in bytes; 0 when it cannot be read.
int64_t resident_bytes();
// getrusage's ru_maxrss in bytes: the peak of the whole process so far.
int64_t max_rss_bytes();

}  // namespace bench
