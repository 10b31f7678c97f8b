/*
 * Reduces a list of measurements to its count, extremes, median and mean.
 */
#include "line_stats.h"

#include <algorithm>
#include <numeric>

namespace vorev_line {

Summary Summarize(std::vector<double> values) {
    Summary summary;
    // An empty list yields a Summary of all zeros.
    if (values.empty()) return summary;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    summary.count = n;
    summary.min = values.front();
    summary.max = values.back();
    // An even count averages the two middle values: {1, 2, 4, 9} gives (2 + 4) / 2 = 3.
    summary.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    summary.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(n);
    return summary;
}

}  // namespace vorev_line
