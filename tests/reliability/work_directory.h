// A scratch directory that the test process works in: the stations' init
// files lie there, and the simulators put their short device links there
// ("./ttyM012"), since a device name holds at most 11 characters.
#pragma once

#include <string>
#include <vector>

namespace vorev_reliability {

class WorkDirectory {
public:
    WorkDirectory();   // creates the directory and makes it the current one
    ~WorkDirectory();  // goes back and removes it with what it holds
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;

    bool Ready() const { return ready_; }
    // Writes vorEVnn.int for `station`: "Plc Address = 1" selects the
    // TRANSLATOR XL, "= 0" the YORK TALK comms TRANSLATOR.
    bool WriteInitFile(int station, int kind) const;

private:
    std::string path_;
    std::string previous_;
    bool ready_ = false;
};

// Arguments of a simulator of `kind` behind the link `link`, with `units`
// units and the given fault rules.
std::vector<std::string> SimulatorArguments(int kind, const std::string& link, const std::vector<std::string>& faults,
                                            int units = 4);

}  // namespace vorev_reliability
