/*
 * Checks how callers are limited by the place they come from. An address is first reduced to a
 * place; entering then gives a ticket while that place holds fewer than its share, or null, and
 * destroying the ticket frees the slot.
 */
#include "lines/hall.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace board::lines {
namespace {

TEST(Hall, APlaceIsAnIpv4AddressOrAnIpv6Slash64) {
    struct Case {
        const char* address;
        const char* place;
    };
    const Case cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},  // IPv4 mapped into IPv6
        {"unknown", "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hall::place_of(c.address), c.place) << c.address;
}

TEST(Hall, APlaceHasItsShareAndGetsItBackAsTicketsGo) {
    // The hall follows later changes to this variable, so it is declared first and outlives the
    // hall.
    int per_place = 2;
    Hall hall(per_place);
    std::vector<std::unique_ptr<Hall::Ticket>> held;
    held.push_back(hall.enter("2001:db8::1"));
    held.push_back(hall.enter("2001:db8::2"));  // the same /64
    ASSERT_TRUE(held[0] && held[1]);
    EXPECT_EQ(hall.enter("2001:db8::3"), nullptr);
    // These two tickets are temporaries and die with their statements, so they hold no slot
    // afterwards.
    EXPECT_NE(hall.enter("2001:db8:0:1::1"), nullptr);  // the next /64
    EXPECT_NE(hall.enter("192.0.2.1"), nullptr);
    held.pop_back();
    EXPECT_EQ(hall.waiting("2001:db8::9"), 1);
    EXPECT_NE(hall.enter("2001:db8::3"), nullptr);
    per_place = 3;  // a reload
    held.push_back(hall.enter("2001:db8::4"));
    held.push_back(hall.enter("2001:db8::5"));
    // One ticket kept from before and these two make three, the new share.
    EXPECT_NE(held.back(), nullptr);
    EXPECT_EQ(hall.enter("2001:db8::6"), nullptr);
}

TEST(Hall, ATicketMayOutliveItsHall) {
    int per_place = 1;
    auto hall = std::make_unique<Hall>(per_place);
    auto ticket = hall->enter("192.0.2.1");
    hall.reset();
    ticket.reset();  // nothing to give back to, and no harm
}

}  // namespace
}  // namespace board::lines
