// The answer to GET or HEAD /status and /status.json, as the front end's I/O
// threads give it: the figures from the lines, the raffle and the logons per
// hour as the board's thread last published them, then the page or its JSON.
// Nothing of it waits for the board's thread or reads the database.
#pragma once

#include "host/logon_hours.h"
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

Response status_answer(const StatusRequest& request, const lines::PublishedStatus& status,
                       const PublishedRaffle& raffle, const Published<HourlyLogons>& logons,
                       const WebSettings& settings, std::time_t now);

}  // namespace board::web
