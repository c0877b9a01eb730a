/*
 * Turns account records into text for the audit trail: one function lists a record's fields, the
 * other lists what differs between two records. Both append their items through the same helper,
 * which puts a comma only between items.
 */
#include "control/sysop_audit.h"

#include "accounts/account_layout.h"

namespace board::control {

namespace {

void add(std::string& list, const std::string& item) {
    list += (list.empty() ? "" : ", ") + item;
}

}  // namespace

std::string account_fields(const AccountRecord& a) {
    std::string out = "credits " + std::to_string(accounts::credits(a)) + ", days " +
                      std::to_string(a.days) + ", keys " + accounts::keys(a);
    add(out, accounts::password_hash(a).empty() ? "no password" : "password set");
    return out;
}

std::string account_changes(const AccountRecord& before, const AccountRecord& after) {
    std::string out;
    // Compares the two sides as the text that would be printed: days 30 and 30 add nothing, 30 and
    // 60 add "days 30 -> 60".
    const auto field = [&out](const char* name, const std::string& old, const std::string& now) {
        if (old != now) add(out, std::string(name) + " " + old + " -> " + now);
    };
    field("credits", std::to_string(accounts::credits(before)),
          std::to_string(accounts::credits(after)));
    field("days", std::to_string(before.days), std::to_string(after.days));
    field("keys", accounts::keys(before), accounts::keys(after));
    if (accounts::password_hash(before) != accounts::password_hash(after))
        add(out, "password changed");
    return out;
}

}  // namespace board::control
