/*
 * Copies the web's settings and swaps whole copies under a mutex, so readers share an unchanging
 * one.
 */
#include "web/web_settings.h"

#include <utility>

namespace board::web {

WebSettings WebSettings::of(const config::Settings& s) {
    return WebSettings{s.web_name, s.trusted_proxies, s.web_user_ids, s.cleanup_hour,
                       s.cleanup_minute};
}

std::shared_ptr<const WebSettings> CurrentWebSettings::get() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void CurrentWebSettings::take(const config::Settings& settings) {
    auto fresh = std::make_shared<const WebSettings>(WebSettings::of(settings));
    // Locked only for the swap; the old copy, now in `fresh`, is released after the unlock.
    std::lock_guard lock(mutex_);
    current_.swap(fresh);
}

}  // namespace board::web
