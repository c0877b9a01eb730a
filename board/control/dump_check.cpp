/*
 * Judges a dump before it replaces a record file and answers in text: empty lets it pass, anything
 * else is the reason. refuse_dump settles the name first, then decodes the input line by line and
 * stops at the first record whose unique key is empty. For the user file it also wants at least
 * one record that valid_account takes.
 */
#include "control/dump_check.h"

#include "control/commands.h"

#include "accounts/account_layout.h"
#include "accounts/user_ids.h"
#include "records/record_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <sstream>

namespace board::control {

namespace {

std::string file_list() {
    std::string list;
    for (const std::string& known : records::record_file_names())
        list += (list.empty() ? "" : ", ") + known;
    return list;
}

// True when the record holds a user-id the board would accept.
bool valid_account(const std::string& bytes) {
    // Starts zeroed and takes at most its own size: a short record leaves the rest zero, a longer
    // one is cut.
    AccountRecord account{};
    std::memcpy(&account, bytes.data(), std::min(bytes.size(), sizeof account));
    return accounts::check_user_id(accounts::user_id(account)).empty();
}

}  // namespace

std::string refuse_file_name(const std::string& name) {
    if (records::record_file_named(name)) return {};
    return name + " is none of the board's record files: " + file_list();
}

std::string refuse_dump(const std::string& name, const std::string& input) {
    const auto known = records::record_file_named(name);
    if (!known) return refuse_file_name(name);
    const bool users = *known == accounts::USER_FILE;
    bool any_valid = false;
    std::istringstream in(input);
    std::string line;
    // Blank and undecodable lines are counted too, so the number in the reason is the line's place
    // in the input.
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string bytes;
        if (line.empty() || !from_hex(line, bytes)) continue;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (records::lacks_unique_key(*known, std::span(data, bytes.size())))
            return "standard input:" + std::to_string(number) + ": a record with an empty key; " +
                   *known + " finds its records by it";
        any_valid = any_valid || (users && valid_account(bytes));
    }
    // Input without any record is refused here for the user file, while for another file it
    // passes.
    if (users && !any_valid)
        return "standard input holds no valid account; " + *known +
               " keeps at least one (the sysop's)";
    return {};
}

}  // namespace board::control
