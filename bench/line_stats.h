// Summaries of repeated measurements.
#pragma once

#include <cstddef>
#include <vector>

namespace vorev_line {

struct Summary {
    std::size_t count = 0;
    double median = 0;
    double min = 0;
    double max = 0;
    double mean = 0;
};

Summary Summarize(std::vector<double> values);

}  // namespace vorev_line
