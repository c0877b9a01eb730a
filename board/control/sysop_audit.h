// How the sysop's commands read in the audit trail: an account's fields, and
// what a change did to them (old -> new). A password is never written down,
// nor its hash: "password set" or "password changed" at most.
#pragma once

#include "quendril_api.h"

#include <string>

namespace board::control {

// "credits 1000, days 30, keys USER, password set"
std::string account_fields(const AccountRecord& account);
// "credits 1000 -> 500, keys USER -> USER,PAYING, password changed"; empty
// when nothing changed.
std::string account_changes(const AccountRecord& before, const AccountRecord& after);

}  // namespace board::control
