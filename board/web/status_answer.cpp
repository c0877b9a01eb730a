/*
 * Answers a status request from published copies: it takes the current state of lines, raffle and
 * logons, makes one set of figures, and renders that as HTML or JSON. Both forms come from the
 * same computation.
 */
#include "web/status_answer.h"

#include "web/status_figures.h"
#include "web/status_page.h"

namespace board::web {

Response status_answer(const StatusRequest& request, const lines::PublishedStatus& status,
                       const PublishedRaffle& raffle, const Published<HourlyLogons>& logons,
                       const WebSettings& settings, std::time_t now) {
    const StatusFigures f =
        status_figures(*status.current(), *raffle.current(), *logons.current(), settings, now);
    if (request.page == Page::status)
        return page_response(request.version, request.keep_alive, request.head,
                             "text/html; charset=utf-8", status_html(f), true);
    // Any page value other than Page::status ends up here, so the caller must pass only the two
    // status pages.
    return page_response(request.version, request.keep_alive, request.head, "application/json",
                         status_json(f), true);
}

}  // namespace board::web
