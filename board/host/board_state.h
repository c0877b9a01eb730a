// Small values the board keeps across restarts, in its own database.
#pragma once

#include "core/result.h"
#include "records/statement.h"

#include <cstdint>
#include <optional>
#include <string>

namespace board::records {
class Store;
}

namespace board {

class BoardState {
  public:
    explicit BoardState(records::Store& store) : store_(store) {}

    // Makes the table when missing and prepares the statements. The store
    // must be open.
    Status open();
    // Lets go of the database; the store closes after this.
    void close();

    // The value stored under `name`; nullopt when none is.
    Result<std::optional<int64_t>> read(const std::string& name);
    Status write(const std::string& name, int64_t value);  // inside the call
    // Counts one more logon since installation and returns the count.
    Result<int32_t> count_system_logon();

  private:
    records::Store& store_;
    records::detail::Statement select_;
    records::detail::Statement upsert_;
};

}  // namespace board
