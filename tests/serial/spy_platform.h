// The native serial platform with a record of what the Com* operations asked
// of it: installing one forwards every call to the real back end and counts
// time-out changes and the sizes of the reads. One at a time.
#pragma once

#include <cstdint>
#include <vector>

namespace vorev_test {

struct SpyRecord {
    std::vector<std::uint32_t> timeoutsSetMs;
    std::vector<std::uint32_t> readsGot;
};

class SpyPlatform {
  public:
    SpyPlatform();   // installs itself
    ~SpyPlatform();  // restores the native platform
    SpyPlatform(const SpyPlatform&) = delete;
    SpyPlatform& operator=(const SpyPlatform&) = delete;

    const SpyRecord& Record() const;
    void Clear();
};

}  // namespace vorev_test
