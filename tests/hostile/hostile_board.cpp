#include "hostile_board.h"

#include <cstdlib>
#include <stdexcept>

namespace hostile {

namespace {

std::vector<std::string> small_quarantine() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "quarantine_size_mb=16"};
}

}  // namespace

HostileBoard::HostileBoard() : BoardProcess("hostile", small_quarantine()) {
    const CommandOutput made = command({"init"});
    if (made.status != 0) throw std::runtime_error("init: " + made.err);
}

}  // namespace hostile
