// The baseline client (baseline_client.py beside this file, pyserial) as a
// child process against a simulator: it logs on when started, then makes one
// block read each time it is asked and reports what that read cost it.
#pragma once

#include <sys/types.h>

#include <string>

#include "measure.h"

namespace vorev_line {

class BaselineClient {
  public:
    BaselineClient() = default;
    ~BaselineClient();
    BaselineClient(const BaselineClient&) = delete;
    BaselineClient& operator=(const BaselineClient&) = delete;

    // Starts the client and waits (bounded) for its logon; false, with the
    // reason in Failure(), when it does not come.
    bool Start(const std::string& python, const std::string& script, const std::string& device, long baud);
    ReadSample Read();
    const std::string& Failure() const { return failure_; }

  private:
    // The next line the client prints, without its end; false after `seconds`.
    bool NextLine(double seconds, std::string* line);
    void Stop();

    pid_t pid_ = -1;
    int toClient_ = -1;
    int fromClient_ = -1;
    std::string pending_;
    std::string failure_;
};

}  // namespace vorev_line
