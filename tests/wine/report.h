// The checks' verdicts: one line per check ("PASS name", "FAIL name: detail",
// "SKIP name: reason"), the driver's log lines of a failed check below it, and
// the closing "N passed, M failed".
#pragma once

#include <cstddef>
#include <string>

namespace wine_checks {

class Report {
  public:
    // Marks the start of a check: its failure shows the driver's log from here.
    void Begin();
    void Pass(const std::string& name);
    void Fail(const std::string& name, const std::string& detail);
    void Skip(const std::string& name, const std::string& reason);
    // Pass when detail is empty, else Fail with it.
    void Verdict(const std::string& name, const std::string& detail);
    // Prints "N passed, M failed"; the process's exit code.
    int Finish() const;

  private:
    int passed_ = 0;
    int failed_ = 0;
    std::size_t logMark_ = 0;
};

}  // namespace wine_checks
