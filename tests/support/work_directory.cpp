/*
 * Creates a unique directory under /tmp named after a purpose word and makes it the current
 * directory. The destructor first returns to the directory it left, then unlinks the entries
 * directly inside the new one and removes it. Ready() is true only when both the creation and the
 * change of directory succeed.
 */
#include "support/work_directory.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace vorev_test {

WorkDirectory::WorkDirectory(const std::string& purpose) {
    char current[PATH_MAX];
    if (getcwd(current, sizeof current) == nullptr) return;
    previous_ = current;
    std::string pattern = "/tmp/vorev-" + purpose + "-XXXXXX";
    // mkdtemp fills in the six Xs inside pattern's own buffer, which is why pattern then holds the
    // real path.
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    ready_ = chdir(path_.c_str()) == 0;
}

WorkDirectory::~WorkDirectory() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("chdir");
    if (path_.empty()) return;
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

}  // namespace vorev_test
