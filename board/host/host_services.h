// What the host services (the slots of the board's table) reach of the board:
// the parts they act on and the state of the call in progress. The board
// implements it; the context the table carries hands it to every service.
#pragma once

#include "channels/held_output.h"
#include "quendril_api.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace board {

namespace records {
class Store;
}
namespace accounts {
class AccountStore;
}
namespace audit {
class Trail;
}
namespace channels {
class ChannelTable;
}
namespace events {
class Clock;
class Scheduler;
}  // namespace events
class CallState;
class MessageFiles;
class PublicRaffle;
struct PendingForm;

class HostServices {
  public:
    HostServices() = default;
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    // The parts of the board the services act on.
    virtual records::Store& store() = 0;
    virtual accounts::AccountStore& accounts() = 0;
    virtual audit::Trail& audit() = 0;
    virtual channels::ChannelTable& channels() = 0;
    virtual events::Scheduler& scheduler() = 0;
    virtual events::Clock& clock() = 0;
    virtual MessageFiles& message_files() = 0;
    virtual PublicRaffle& public_raffle() = 0;
    // Where the record, message and definition files are.
    virtual const std::filesystem::path& data_dir() const = 0;

    // The call in progress: its host data, the form it prepares, its module.
    virtual CallState& call_state() = 0;
    virtual PendingForm& pending_form() = 0;
    virtual int calling_module() const = 0;
    virtual const std::string& module_name(int module) const = 0;
    // Runs fn as a host call of `module` on `channel` (inside a call: an
    // inner call), naming the routine for the report of a call that fails.
    virtual void call(int channel, int module, const char* routine,
                      const std::function<void()>& fn) = 0;
    // The live account of the line's caller (written back after the call),
    // or an empty stand-in for a line without one.
    virtual AccountRecord* hand_out_account(int channel) = 0;
    // Output of the call for a line, held until the call is on disk.
    virtual void hold_output(int channel, std::string_view text) = 0;
    // Text of the board's own for a line, kept in order with held output.
    virtual void hold_text(int channel, channels::Text kind, std::string_view text) = 0;

    // The module frame: registration, channel areas, memory and the buffers
    // of texts that stay valid after a service returns.
    virtual void register_record(ModuleRecord* record, int16_t& state_out) = 0;
    virtual void declare_area(std::size_t size) = 0;
    // Module memory: lives as long as the board; modules never free it.
    virtual void* allocate(std::size_t size) = 0;
    virtual std::string& module_title_text() = 0;
    virtual char* next_number_text() = 0;
    // A word for a generator that replaces the board's in the table (tests
    // draw a known sequence so); the board's own generator keeps no state.
    virtual uint32_t& random_state() = 0;

  protected:
    ~HostServices() = default;
};

}  // namespace board

// The context a table's services get: the board behind the table.
struct HostContext {
    board::HostServices& host;
};
