#include "server/who_text.h"

#include <ctime>

namespace board::server {

std::string who_text(const std::vector<lines::OnLine>& on_line) {
    std::string out;
    for (const lines::OnLine& c : on_line) {
        char since[32] = "-";
        if (c.logged_on) {
            const auto at = static_cast<std::time_t>(c.since);
            std::tm tm{};
            localtime_r(&at, &tm);
            std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &tm);
        }
        out += std::to_string(c.channel) + "  " + (c.logged_on ? c.user_id : "-") + "  " + since +
               "  " + c.address + "  " + (c.logged_on ? c.where : "logging on") + "\n";
    }
    return out;
}

}  // namespace board::server
