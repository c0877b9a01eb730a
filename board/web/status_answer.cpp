#include "web/status_answer.h"

#include "core/log_line.h"
#include "records/store.h"
#include "web/status_figures.h"
#include "web/status_page.h"

namespace board::web {

Response status_answer(const StatusRequest& request, const lines::PublishedStatus& status,
                       const PublishedRaffle& raffle, const WebSettings& settings, std::time_t now,
                       LogonCounts& logons) {
    StatusFigures f;
    try {
        f = status_figures(*status.current(), *raffle.current(), settings, now, logons);
    } catch (const records::Error& e) {
        log_event("web status: %s", e.what());
        return error_response(request.version, 503, "The status cannot be read just now");
    }
    if (request.page == Page::status)
        return page_response(request.version, request.keep_alive, request.head,
                             "text/html; charset=utf-8", status_html(f), true);
    return page_response(request.version, request.keep_alive, request.head, "application/json",
                         status_json(f), true);
}

}  // namespace board::web
