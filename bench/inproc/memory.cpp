/*
 * Reads the process's current and peak resident memory from Linux and converts KiB to bytes,
 * giving 0 on failure.
 */
#include "memory.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace bench {

namespace {

int64_t status_kib(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    long long kib = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // The colon must follow directly, so a longer name with the same start does not match.
        // "VmRSS:  2048 kB" yields 2048.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            std::sscanf(line + n + 1, "%lld", &kib);
            break;
        }
    }
    std::fclose(f);
    return kib;
}

}  // namespace

int64_t resident_bytes() {
    return status_kib("VmRSS") * 1024;
}

int64_t max_rss_bytes() {
    rusage r{};
    if (getrusage(RUSAGE_SELF, &r) != 0) return 0;
    return static_cast<int64_t>(r.ru_maxrss) * 1024;
}

}  // namespace bench
