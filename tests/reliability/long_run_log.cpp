// Reliability runs last up to hours with many stations at once: from the
// start, err keeps only each thread's last lines, so that the log never
// grows and a failing station shows what it said itself.
#include "support/host_log.h"

namespace {

const bool kRecentLinesOnly = [] {
    vorev_test::KeepLog(vorev_test::LogKeeping::kRecentLinesPerThread);
    return true;
}();

}  // namespace
