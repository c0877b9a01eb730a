// The answer to GET or HEAD /status and /status.json, as the front end's I/O
// threads give it: the figures from the lines and the raffle as the board's
// thread last published them and the logons as board.db holds them, then the
// page or its JSON. Nothing of it waits for the board's thread.
#pragma once

#include "host/logon_counts.h"
#include "host/public_raffle.h"
#include "lines/status_snapshot.h"
#include "web/http_response.h"
#include "web/routes.h"
#include "web/web_settings.h"

#include <ctime>

namespace board::web {

struct StatusRequest {
    Page page = Page::status;  // Page::status or Page::status_json
    unsigned version = 11;
    bool keep_alive = false;
    bool head = false;
};

// 503, with a line in the log, when board.db cannot be read just now.
Response status_answer(const StatusRequest& request, const lines::PublishedStatus& status,
                       const PublishedRaffle& raffle, const WebSettings& settings, std::time_t now,
                       LogonCounts& logons);

}  // namespace board::web
