// Calls a one-argument entry point with an explicit push and call, and reads
// the stack pointer before the push and after the return: a stdcall callee
// removes its 4-byte argument, so the two are equal; a cdecl callee leaves it
// and the pointer comes back 4 lower. The stack is put right either way.
#pragma once

#include <cstdint>

namespace wine_checks {

struct StackCall {
    std::int32_t result;
    std::uint32_t stackBefore;  // esp before the argument is pushed
    std::uint32_t stackAfter;   // esp right after the callee returned
};

StackCall CallPushingOneArgument(std::uintptr_t entry, void* argument);

}  // namespace wine_checks
