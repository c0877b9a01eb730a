// Logon processing (raffle news, the winner's notice, the Call Award) and the
// logoff notice.
#pragma once

#include <cstdint>

enum AwardMessage : int {
    MSG_CALL_AWARD_1 = 20,
    MSG_CALL_AWARD_2 = 21,
    MSG_NEWS_NO_WINNER = 31,
    MSG_NEWS_WINNER = 32,
    MSG_LOGOFF_NOTICE = 33,
    MSG_WINNER_NOTICE = 39,
};

constexpr int32_t COUNTDOWN_MAX = 2000000000;  // most the Caller Editor accepts

// One rule set of the Call Award, as fields of the settings record.
struct CallAwardSet {
    int set_number;  // 1 or 2
    int message;     // 20 or 21
};

void logon_news();
void apply_call_award(int set_number);
// DDREn plus a random part below DDRCn, never below DDREn, at most COUNTDOWN_MAX.
int32_t restart_countdown(int32_t base, int32_t spread);
