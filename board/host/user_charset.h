// The character set a caller chose with the main menu's U, remembered for the
// user in the board's own database, and forgotten with the account. Each runs
// inside a board call, in its transaction; a storage failure throws and so
// fails the call.
#pragma once

#include <optional>
#include <string>

namespace board::records {
class Store;
}

namespace board {

// True for UTF-8, false for CP437; nullopt when the user never chose.
std::optional<bool> remembered_utf8(records::Store& store, const std::string& user_id);
void remember_utf8(records::Store& store, const std::string& user_id, bool utf8);
void forget_charset(records::Store& store, const std::string& user_id);

}  // namespace board
