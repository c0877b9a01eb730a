// What the web's connections read of board.toml, copied for the I/O threads:
// the board's own settings change in place at a reload, on the board's
// thread, and so are never read from another. The board's thread puts a new
// copy in after a reload; a request in progress keeps the copy it began with.
#pragma once

#include "config/board_config.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace board::web {

struct WebSettings {
    std::string name;                          // the pages' title
    std::vector<std::string> trusted_proxies;  // whose Forwarded headers count
    bool user_ids = false;                     // the status page names the callers on line
    int cleanup_hour = 0, cleanup_minute = 0;  // the status page's next cleanup

    static WebSettings of(const config::Settings& settings);
};

class CurrentWebSettings {
  public:
    explicit CurrentWebSettings(const config::Settings& settings) { take(settings); }
    // Any thread.
    std::shared_ptr<const WebSettings> get() const;
    // The board's thread, at the start and after a reload.
    void take(const config::Settings& settings);

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const WebSettings> current_;
};

}  // namespace board::web
