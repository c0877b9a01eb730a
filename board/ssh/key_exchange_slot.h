// What holds a connection's channel in the hall while its key exchange runs
// on a thread of its own: `who` lists it as logging on, and the board's
// shutdown ends it. Nobody is on the board yet to be sent anything.
#pragma once

#include "lines/line.h"

#include <functional>
#include <string>
#include <utility>

namespace board::ssh {

class KeyExchangeSlot : public lines::Line {
  public:
    // `end` lets the connection go (the board shuts down).
    KeyExchangeSlot(std::string address, std::function<void()> end)
        : address_(std::move(address)), end_(std::move(end)) {}

    void start() override {}
    void deliver(std::string_view) override {}
    void send(const std::string&) override {}
    void close() override {
        if (auto end = std::exchange(end_, nullptr)) end();
    }
    void tick() override {}
    std::optional<int64_t> next_due_ms() const override { return std::nullopt; }
    const std::string& address() const override { return address_; }
    const char* front_end() const override { return "ssh"; }

  private:
    std::string address_;
    std::function<void()> end_;
};

}  // namespace board::ssh
