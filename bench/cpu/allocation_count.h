// Heap allocations of the benchmark thread, counted per owner: who was
// running when the allocation was made. The driver, the scripted line and the
// host's err each run inside an OwnerScope; everything else (the benchmark's
// own setup, Google Benchmark) is counted nowhere.
#pragma once

#include <cstdint>

namespace vorev_bench {

enum class Owner : unsigned char { kNone, kDriver, kLine, kHost };

struct AllocationCounts {
    std::uint64_t driver;
    std::uint64_t line;
    std::uint64_t host;
};

// Sets the owner for its lifetime; nests.
class OwnerScope {
public:
    explicit OwnerScope(Owner owner);
    ~OwnerScope();
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    Owner previous_;
};

void ResetAllocationCounts();
AllocationCounts CurrentAllocationCounts();

// False where malloc, calloc and realloc cannot be interposed (the sanitizer
// build, whose runtime owns them): only operator new is counted then.
bool CountsMalloc();

// Allocates once with malloc and once with operator new and checks that both
// were counted (only operator new where malloc is not
// interposed). Leaves the counts at zero.
bool AllocationCountingWorks();

// Called for every allocation counted against the driver. It does nothing; it
// is there to stop at: `gdb -ex 'break vorev_bench::DriverAllocated' --args
// vorev_bench --benchmark_filter=NAME` shows where the driver allocated.
void DriverAllocated();

}  // namespace vorev_bench
