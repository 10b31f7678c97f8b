// Machine-readable result lines of the reliability tests, one per test case:
// "RELIABILITY <part> key=value ...". They go to standard output and, when
// VOREV_RELIABILITY_LOG names a file, are appended to it, so that
// scripts/reliability-report.sh can gather them from parallel test runs.
#pragma once

#include <string>

namespace vorev_reliability {

void WriteSummary(const std::string& part, const std::string& fields);

}  // namespace vorev_reliability
