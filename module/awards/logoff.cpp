#include "awards/awards.h"
#include "frame/module.h"
#include "raffle/raffle.h"

int16_t on_logoff() {
    // Both tests run at every logoff, before the option is looked at.
    int16_t refused = access_gate();
    int has_news_key = has_key_option(OPT_NEWS_KEY);
    if (has_news_key == 1 && refused == 0 && options.logoff_notice == 1) {
        select_messages(message_file);
        format_message(MSG_LOGOFF_NOTICE);
        send_output(current_channel);
    }
    return 0;
}
