// Key names an account holds: a comma-separated list, compared without
// regard to letter case.
#pragma once

#include <string>
#include <vector>

namespace board::accounts {

// The key of the sysop's rights (the editors, the sysop's menu entries).
inline constexpr const char* SYSOP_KEY = "SYSOP";

std::vector<std::string> split_keys(const std::string& comma_separated);
std::string join_keys(const std::vector<std::string>& keys);
bool holds_key(const std::string& comma_separated, const char* key);
// A key name: 1 to 20 characters, letters, digits, '-' and '_'.
bool valid_key_name(const std::string& key);

}  // namespace board::accounts
