// A scratch directory that the test process works in: the stations' init
// files lie there, and simulators can put their short device links there
// ("./ttyM012"), since a device name holds at most 11 characters.
#pragma once

#include <string>

namespace vorev_test {

class WorkDirectory {
  public:
    // Creates /tmp/vorev-PURPOSE-XXXXXX and makes it the current directory.
    explicit WorkDirectory(const std::string& purpose);
    ~WorkDirectory();  // goes back and removes it with what it holds
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    bool Ready() const { return ready_; }

  private:
    std::string path_;
    std::string previous_;
    bool ready_ = false;
};

}  // namespace vorev_test
