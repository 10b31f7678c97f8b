#include "allocation_count.h"

#include <cstddef>
#include <cstdlib>
#include <new>

// glibc's own allocator, under the names it keeps for interposers.
#if !defined(VOREV_BENCH_NO_MALLOC_INTERPOSE)
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}
#endif

namespace vorev_bench {
namespace {

// Trivial thread-locals of the executable: static TLS, never allocated, so
// they can be touched from inside malloc.
thread_local Owner t_owner = Owner::kNone;
thread_local std::uint64_t t_driver = 0;
thread_local std::uint64_t t_line = 0;
thread_local std::uint64_t t_host = 0;

void Count() {
    switch (t_owner) {
        case Owner::kDriver:
            ++t_driver;
            DriverAllocated();
            break;
        case Owner::kLine: ++t_line; break;
        case Owner::kHost: ++t_host; break;
        case Owner::kNone: break;
    }
}

void* RawMalloc(std::size_t size) {
#if defined(VOREV_BENCH_NO_MALLOC_INTERPOSE)
    return std::malloc(size);
#else
    return __libc_malloc(size);
#endif
}

void* NewBlock(std::size_t size) {
    Count();
    if (size == 0) size = 1;
    for (;;) {
        if (void* block = RawMalloc(size)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* NewAlignedBlock(std::size_t size, std::align_val_t alignment) {
    Count();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
    for (;;) {
        if (void* block = std::aligned_alloc(align, rounded)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

}  // namespace

OwnerScope::OwnerScope(Owner owner) : previous_(t_owner) { t_owner = owner; }

OwnerScope::~OwnerScope() { t_owner = previous_; }

Owner SwapOwner(Owner owner) {
    const Owner previous = t_owner;
    t_owner = owner;
    return previous;
}

void ResetAllocationCounts() {
    t_driver = 0;
    t_line = 0;
    t_host = 0;
}

AllocationCounts CurrentAllocationCounts() { return {t_driver, t_line, t_host}; }

bool CountsMalloc() {
#if defined(VOREV_BENCH_NO_MALLOC_INTERPOSE)
    return false;
#else
    return true;
#endif
}

bool AllocationCountingWorks() {
    ResetAllocationCounts();
    {
        // Counted as the host's, so a breakpoint in DriverAllocated stops at
        // the driver's allocations only.
        const OwnerScope host(Owner::kHost);
        // Called through volatile pointers, so the compiler cannot drop the
        // pairs of allocation and release.
        void* (*volatile allocate)(std::size_t) = &std::malloc;
        void* (*volatile allocateNew)(std::size_t) = static_cast<void* (*)(std::size_t)>(&::operator new);
        void (*volatile release)(void*) = &std::free;
        void (*volatile releaseNew)(void*) = static_cast<void (*)(void*)>(&::operator delete);
        release(allocate(16));
        releaseNew(allocateNew(16));
    }
    const std::uint64_t counted = t_host;
    ResetAllocationCounts();
    return counted == (CountsMalloc() ? 2u : 1u);
}

__attribute__((noinline)) void DriverAllocated() {
    // An empty asm keeps the call from being folded away.
    asm volatile("");
}

}  // namespace vorev_bench

// Global operator new and delete, all forms, counted.
void* operator new(std::size_t size) { return vorev_bench::NewBlock(size); }
void* operator new[](std::size_t size) { return vorev_bench::NewBlock(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return vorev_bench::NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return vorev_bench::NewBlock(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return vorev_bench::NewAlignedBlock(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return vorev_bench::NewAlignedBlock(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return vorev_bench::NewAlignedBlock(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return vorev_bench::NewAlignedBlock(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }

// malloc, calloc and realloc of the whole process resolve to these: the
// executable's definitions come first in symbol lookup. Memory still comes
// from glibc's heap, so glibc's free releases it.
#if !defined(VOREV_BENCH_NO_MALLOC_INTERPOSE)
extern "C" void* malloc(std::size_t size) noexcept {
    vorev_bench::Count();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    vorev_bench::Count();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) noexcept {
    vorev_bench::Count();
    return __libc_realloc(pointer, size);
}
#endif
