// Heap allocations of the benchmark thread, counted per owner: who was
// running when the allocation was made. The driver and the scripted line each
// run inside an OwnerScope, the host's err inside the bracket the harness
// puts around it; everything else (the benchmark's own setup, Google
// Benchmark) is counted nowhere.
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

// Sets the owner and returns the one before it: for an owner whose span is
// not a C++ block (the host's err, bracketed by the test host's log).
Owner SwapOwner(Owner owner);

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
