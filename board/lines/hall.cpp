/*
 * Counts connections not yet logged on by place, and gives each one admitted a ticket whose
 * destructor takes it off the count. Tickets hold the map weakly, so one that outlives the hall
 * does nothing.
 */
#include "lines/hall.h"

#include <boost/asio/ip/address.hpp>

namespace board::lines {

Hall::Ticket::Ticket(std::weak_ptr<std::map<std::string, int>> counts, std::string place)
    : counts_(std::move(counts)), place_(std::move(place)) {}

Hall::Ticket::~Ticket() {
    if (auto counts = counts_.lock())
        if (--(*counts)[place_] <= 0) counts->erase(place_);
}

std::unique_ptr<Hall::Ticket> Hall::enter(const std::string& address) {
    std::string place = place_of(address);
    int& n = (*counts_)[place];
    if (n >= per_place_) {
        // With a limit of 0 the lookup above has just made this entry; left in, each refused place
        // would stay in the map.
        if (n == 0) counts_->erase(place);
        return nullptr;
    }
    ++n;
    return std::unique_ptr<Ticket>(new Ticket(counts_, std::move(place)));
}

int Hall::waiting(const std::string& address) const {
    const auto it = counts_->find(place_of(address));
    return it == counts_->end() ? 0 : it->second;
}

std::string Hall::place_of(const std::string& address) {
    boost::system::error_code ec;
    const auto a = boost::asio::ip::make_address(address, ec);
    if (ec) return address;  // "unknown": one place for all that have none
    if (a.is_v4()) return a.to_string();
    const auto v6 = a.to_v6();
    if (v6.is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    // Clears the host half: 2001:db8:1:2::9 and 2001:db8:1:2:a:b:c:d share 2001:db8:1:2::/64.
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = 0;
    return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

}  // namespace board::lines
