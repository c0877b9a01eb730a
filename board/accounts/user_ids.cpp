#include "accounts/user_ids.h"

#include <cctype>
#include <strings.h>

namespace board::accounts {

// "Counter" marks the player file's first record and "Nobody" means that
// nobody has won yet: a caller of either name would confuse the raffle.
static const char* const reserved_ids[] = {"Counter", "Nobody", "NEW"};

std::string check_user_id(const std::string& id) {
    if (id.size() < 3 || id.size() > 29) return "a user-id has 3 to 29 characters";
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != ' ' && c != '.' && c != '-' && c != '_' && c != '\'')
            return "a user-id has only letters, digits, blanks and . - _ '";
    if (id.front() == ' ' || id.back() == ' ')
        return "a user-id does not start or end with a blank";
    for (const char* r : reserved_ids)
        if (strcasecmp(id.c_str(), r) == 0) return "that user-id is reserved";
    return {};
}

}  // namespace board::accounts
