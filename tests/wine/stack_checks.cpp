// The stack pointer around every LumMain call: the entry point is stdcall, so
// it removes its own 4-byte argument.
#include <string>

#include "checks.h"
#include "driver.h"
#include "stack_call.h"

namespace wine_checks {
namespace {

// Controls for the stack probe itself: one callee that removes its argument
// and one that leaves it, so a probe that could not tell them apart fails.
extern "C" __attribute__((noinline)) std::int32_t __stdcall PopsItsArgument(void* argument) {
    return argument != nullptr ? 1 : 0;
}

extern "C" __attribute__((noinline)) std::int32_t __cdecl LeavesItsArgument(void* argument) {
    return argument != nullptr ? 2 : 0;
}

}  // namespace

void CheckStackDiscipline(Report& report) {
    int probe = 0;
    const StackCall pops = CallPushingOneArgument(reinterpret_cast<std::uintptr_t>(&PopsItsArgument), &probe);
    const StackCall leaves = CallPushingOneArgument(reinterpret_cast<std::uintptr_t>(&LeavesItsArgument), &probe);
    const bool probeWorks = pops.result == 1 && pops.stackAfter == pops.stackBefore && leaves.result == 2 &&
                            leaves.stackAfter == leaves.stackBefore - 4;
    report.Verdict("stack probe tells a stdcall callee from a cdecl one",
                   probeWorks ? std::string() : "the probe saw no difference");

    const int calls = LumMainCalls();
    std::string problems;
    if (calls == 0) problems = "LumMain was not called";
    if (StackMismatches() != 0) {
        problems = std::to_string(StackMismatches()) + " of " + std::to_string(calls) +
                   " calls left the stack moved, first: " + FirstStackMismatch();
    }
    report.Verdict("stdcall: LumMain removes its 4-byte argument (" + std::to_string(calls) + " calls)", problems);
}

}  // namespace wine_checks
