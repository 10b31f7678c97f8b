#include "stack_call.h"

namespace wine_checks {

#if !defined(__i386__)
#error "the stack check is written for 32-bit x86"
#endif

// Not inlined: no floating-point value of a caller is live across the call,
// so only the integer registers that the callee may change need naming.
__attribute__((noinline)) StackCall CallPushingOneArgument(std::uintptr_t entry, void* argument) {
    StackCall call{};
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    std::int32_t result = 0;
    // esi and edi survive the call (callee-saved); the inputs sit in other
    // registers. The last move restores the stack whatever the callee did.
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[argument]\n\t"
        "call *%[entry]\n\t"
        "movl %%esp, %%edi\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result), "=&S"(before), "=&D"(after)
        : [entry] "r"(entry), [argument] "r"(argument)
        : "ecx", "edx", "memory", "cc");
    call.result = result;
    call.stackBefore = before;
    call.stackAfter = after;
    return call;
}

}  // namespace wine_checks
