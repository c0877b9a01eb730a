/*
 * Keeps a total and a count by address in one State, which the OpenConnections and its Counted
 * objects own together, so a Counted can give its count back even after the OpenConnections is
 * gone.
 */
#include "web/open_connections.h"

namespace board::web {

struct OpenConnections::Counted::State {
    std::mutex mutex;
    std::map<std::string, int> per_address;
    int open = 0;
};

OpenConnections::OpenConnections() : state_(std::make_shared<Counted::State>()) {}

std::unique_ptr<OpenConnections::Counted> OpenConnections::open(const std::string& peer,
                                                                bool proxied) {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->per_address.find(peer);
    // A proxied connection is held to the total alone until as() names its caller.
    const int from_here = proxied || it == state_->per_address.end() ? 0 : it->second;
    if (from_here >= PER_ADDRESS || state_->open >= AT_ALL) return nullptr;
    ++state_->open;
    std::unique_ptr<Counted> counted(new Counted(state_));
    if (!proxied) {
        ++state_->per_address[peer];
        counted->address_ = peer;
    }
    return counted;
}

OpenConnections::Counted::~Counted() {
    std::lock_guard lock(state_->mutex);
    --state_->open;
    uncount();
}

bool OpenConnections::Counted::as(const std::string& address) {
    std::lock_guard lock(state_->mutex);
    if (address_ == address) return true;
    // The old address is given up first; after a refusal the connection still counts in the total.
    uncount();
    int& n = state_->per_address[address];
    if (n >= PER_ADDRESS) return false;
    ++n;
    address_ = address;
    return true;
}

// To be called with the mutex held. An address is erased at zero, so the map does not grow with
// past callers.
void OpenConnections::Counted::uncount() {
    if (!address_) return;
    if (--state_->per_address[*address_] <= 0) state_->per_address.erase(*address_);
    address_.reset();
}

}  // namespace board::web
