/*
 * Makes a unique scratch directory under /tmp the process's current directory, then returns to the
 * saved directory and deletes the scratch one on destruction. WriteInitFile writes by a relative
 * name, so its file lands in the scratch directory only while the object lives and is Ready.
 */
#include "work_directory.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace vorev_reliability {

WorkDirectory::WorkDirectory() {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) return;
    // The directory is saved before the move so the destructor can go back; a failed mkdtemp or
    // chdir leaves ready_ false.
    previous_ = current;
    char pattern[] = "/tmp/vorev-reliability-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    ready_ = chdir(path_.c_str()) == 0;
}

WorkDirectory::~WorkDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("chdir");
    if (path_.empty()) return;
    // Only the directory's top-level entries are unlinked before rmdir.
    if (DIR* directory = opendir(path_.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            unlink((path_ + "/" + name).c_str());
        }
        closedir(directory);
    }
    rmdir(path_.c_str());
}

bool WorkDirectory::WriteInitFile(int station, int kind) const {
    char name[32];
    // Station 3 gives "vorEV03.int".
    std::snprintf(name, sizeof name, "vorEV%02d.int", station);
    std::FILE* file = std::fopen(name, "w");
    if (file == nullptr) return false;
    std::fprintf(file, "Plc Address = %d\n", kind);
    return std::fclose(file) == 0;
}

std::vector<std::string> SimulatorArguments(int kind, const std::string& link, const std::vector<std::string>& faults,
                                            int units) {
    std::vector<std::string> arguments{"--kind", std::to_string(kind), "--link", link, "--units", std::to_string(units)};
    for (const std::string& fault : faults) {
        arguments.push_back("--fault");
        arguments.push_back(fault);
    }
    return arguments;
}

}  // namespace vorev_reliability
