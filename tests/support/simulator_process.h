// Runs the translator simulator as a child process on a pseudo-terminal of
// its own, for tests that drive the real library over a real line.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vorev_test {

class SimulatorProcess {
  public:
    // Starts the simulator with `arguments`; waits (bounded) for the device
    // path it prints. Started() tells whether that worked.
    explicit SimulatorProcess(const std::vector<std::string>& arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool Started() const { return !device_.empty(); }
    const std::string& Device() const { return device_; }
    // Ends the simulator (SIGTERM, then SIGKILL after a bound) and returns
    // its exit status as waitpid gives it.
    int Stop();

  private:
    pid_t pid_ = -1;
    int stdinPipe_ = -1;
    int stdoutPipe_ = -1;
    std::string device_;
};

// The simulator the build made, which SimulatorProcess runs.
std::string BuiltSimulatorPath();

// Arguments of a simulator of `kind` behind the link `link`, with `units`
// units and the given fault rules.
std::vector<std::string> SimulatorArguments(int kind, const std::string& link, const std::vector<std::string>& faults,
                                            int units = 4);

}  // namespace vorev_test
