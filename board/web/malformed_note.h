// A trusted proxy that sends malformed headers is logged once a minute, with
// the count of those since. Shared by the I/O threads, under a lock of its own.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace board::web {

class MalformedNote {
  public:
    // A malformed `header` from `proxy`: logged, or counted for the next line.
    void malformed(const std::string& proxy, const char* header);

  private:
    struct Since {
        std::chrono::steady_clock::time_point since;
        int more = 0;
    };
    std::mutex mutex_;
    std::map<std::string, Since> from_;  // by proxy: only trusted ones, so few
};

}  // namespace board::web
