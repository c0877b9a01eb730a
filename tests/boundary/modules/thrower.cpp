// A module for tests whose input routine stores a record, sends a line and
// then throws: a call that must leave no trace on disk or on any screen.
#include "host/quendril_host.h"

#include <stdexcept>

namespace {

constexpr int RECORD_LENGTH = 16;
RecordFile file = nullptr;

int16_t on_input() {
    char record[RECORD_LENGTH] = "thrown";
    select_file(file);
    insert_record(record);
    restore_file();
    append_text("THROWER-SENT-THIS\r\n");
    send_output(current_channel);
    throw std::runtime_error("thrown on purpose");
}

ModuleRecord module_record = {
    "Thrower",  // name
    nullptr,    // slot 1: logon
    on_input,   // slot 2: input
    nullptr,    // slot 3
    nullptr,    // slot 4
    nullptr,    // slot 5: logoff
    nullptr,    // slot 6
    nullptr,    // slot 7: daily cleanup
    nullptr,    // slot 8: delete account
    nullptr,    // slot 9: shutdown
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void _INIT__THROWER() {
    register_module(&module_record);
    file = open_file("THROWER.DAT", RECORD_LENGTH);
}
