/*
 * Closes the message file and both record files at shutdown, between two optional audit entries.
 */
#include "frame/module.h"

void on_shutdown() {
    if (options.audit_events == 1) audit("LM Cleanup Started!", "Lumbola cleanup started.");
    close_messages(message_file);
    close_file(player_file);
    close_file(settings_file);
    if (options.audit_events == 1) audit("LM Cleanup Closed!", "Lumbola shutdown completed.");
}
