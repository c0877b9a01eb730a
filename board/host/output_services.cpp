// Output services: the prepared output of a call and where it goes.
#include "host/call_state.h"
#include "host/host_services.h"
#include "host/message_files.h"
#include "host/services.h"

namespace board::services {

void append_text(HostContext* h, const char* text) {
    // Text gathers over several calls until a send; null adds nothing.
    if (text != nullptr) h->host.call_state().prepared += text;
}

void send_output(HostContext* h, int16_t channel) {
    std::string& out = h->host.call_state().prepared;
    h->host.hold_output(channel, out);
    // Without this the next send would repeat the text just handed over.
    out.clear();
}

void format_message_args(HostContext* h, int message, const HostArg* args, std::size_t count) {
    // With no message file selected, format logs that and returns an empty text, so nothing is
    // added.
    h->host.call_state().prepared += h->host.message_files().format(message, args, count);
}

void format_message_other_args(HostContext* h, int message, const HostArg* args,
                               std::size_t count) {
    // A separate buffer, so text for the other channel never mixes with the caller's own.
    h->host.call_state().prepared_other += h->host.message_files().format(message, args, count);
}

void inject_other(HostContext* h) {
    CallState& data = h->host.call_state();
    h->host.hold_output(data.other, data.prepared_other);
    data.prepared_other.clear();
}

}  // namespace board::services
