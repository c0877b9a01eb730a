// Percentiles of measured reply times.
#pragma once

#include <vector>

namespace loadgen {

// The q-quantile (0 < q <= 1) by the nearest-rank method; 0 for no values.
double percentile(std::vector<double> values, double q);

}  // namespace loadgen
