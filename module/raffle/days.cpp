/*
 * Adds in 64 bits and clamps the sum to 0..65535, so 65530 plus 10 gives 65535 instead of
 * wrapping.
 */
#include "raffle/raffle.h"

uint16_t add_days(uint16_t days, int64_t amount) {
    int64_t sum = int64_t{days} + amount;
    if (sum > 65535) return 65535;
    if (sum < 0) return 0;
    return static_cast<uint16_t>(sum);
}
