// Services of the public status page: what a module publishes of its raffle
// is kept with the call (host/public_raffle.h).
#include "events/clock.h"
#include "host/host_services.h"
#include "host/public_raffle.h"
#include "host/services.h"

namespace board::services {

void publish_figures(HostContext* h, const PublicFigures* figures) {
    if (figures == nullptr) return;
    h->host.public_raffle().record_figures(*figures, h->host.clock().wall_now());
}

void publish_draw(HostContext* h, const DrawRecord* draw) {
    if (draw == nullptr) return;
    h->host.public_raffle().record_draw(*draw, h->host.clock().wall_now());
}

}  // namespace board::services
