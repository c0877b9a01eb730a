/*
 * Selects one ranked value by partly ordering its own copy of the samples, so the caller's vector
 * keeps its order.
 */
#include "percentile.h"

#include <algorithm>
#include <cmath>

namespace loadgen {

double percentile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    // Ranks count from 1: 10 values at q 0.99 give ceil(9.9) = 10, so index 9.
    auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    rank = std::clamp<std::size_t>(rank, 1, values.size());
    std::nth_element(values.begin(), values.begin() + static_cast<long>(rank - 1), values.end());
    return values[rank - 1];
}

}  // namespace loadgen
