// Keys and credits of callers.
#include "accounts/account_layout.h"
#include "accounts/account_store.h"
#include "accounts/keys.h"
#include "channels/channel.h"
#include "forms/number.h"
#include "host/call_state.h"
#include "host/host_services.h"
#include "host/services.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace {
// An account with an empty user id counts as nobody, so a blank record never passes a key check.
// The order of the tests matters: null first, then the id, then the keys.
bool account_holds(const AccountRecord* a, const char* key) {
    return a != nullptr && a->user_id[0] != '\0' &&
           board::accounts::holds_key(board::accounts::keys(*a), key);
}

// Keeps a balance between 0 and the largest int64: 100 and -150 give 0, not -50, and the largest
// value plus 1 stays where it is. The builtin reports overflow without the undefined behaviour of
// a signed sum.
int64_t saturating_add(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : 0;
    return r < 0 ? 0 : r;
}
}  // namespace

namespace board::services {

int has_key(HostContext* h, const char* key) {
    return account_holds(h->host.call_state().account, key) ? 1 : 0;
}

int other_has_key(HostContext* h, const char* key) {
    HostServices* b = &h->host;
    const int other = b->call_state().other;
    if (other < 0 || other >= b->channels().lines()) return 0;  // the hall is not the modules'
    const auto& c = b->channels().at(other);
    return c.logged_on && account_holds(&c.account, key) ? 1 : 0;
}

AccountRecord* account_of_channel(HostContext* h, int channel) {
    return h->host.hand_out_account(channel);
}

int account_has_key(HostContext*, const AccountRecord* account, const char* key) {
    return account_holds(account, key) ? 1 : 0;
}

int add_credits(HostContext* h, const char* user_id, const char* amount, int /*flag*/) {
    HostServices* b = &h->host;
    if (user_id == nullptr || amount == nullptr) return 0;
    const int64_t n = forms::scan_number(amount).value;
    // An on-line caller's live record is credited (and written back after
    // the call); anybody else's record in the user file directly.
    int ch = b->channels().find_user(user_id);
    // The live record has to be tried first: credits put in the user file alone would be lost when
    // the on-line caller's record is written back over them.
    if (ch >= 0) {
        AccountRecord* a = b->hand_out_account(ch);
        board::accounts::set_credits(*a, saturating_add(board::accounts::credits(*a), n));
        return 1;
    }
    auto a = b->accounts().find(user_id);
    if (!a) return 0;
    board::accounts::set_credits(*a, saturating_add(board::accounts::credits(*a), n));
    // Until this update the new balance is only in the record in memory, so its success decides
    // the result.
    return b->accounts().update(*a) ? 1 : 0;
}

int deduct_credits(HostContext* h, int32_t amount, int /*flag*/) {
    AccountRecord* account = h->host.call_state().account;
    if (account == nullptr || account->user_id[0] == '\0') return 0;
    const int64_t have = accounts::credits(*account);
    // A negative amount would add credits: 100 less -50 is 150. A balance equal to the amount is
    // enough and ends at 0.
    if (amount < 0 || have < amount) return 0;
    accounts::set_credits(*account, have - amount);
    return 1;
}

}  // namespace board::services
