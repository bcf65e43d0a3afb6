/*
 * Replaces four global operator new forms (scalar and array, throwing and non-throwing) so each
 * call bumps one atomic counter before taking memory from malloc, and the replaced deletes return
 * memory with free. allocationCount reads the counter, so a test can compare readings taken before
 * and after some code. The count is process-wide and never reset.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
} // namespace

void* operator new(std::size_t n) {
    ++g_allocations;
    // A zero-byte request asks malloc for one byte, so it still gets a distinct non-null pointer
    // and does not throw when malloc(0) returns null.
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
// The non-throwing forms too (the library's temporary buffers use them), so
// that every allocation the replaced deletes free came from malloc.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    // On failure this form returns null instead of throwing, but the attempt is still counted.
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace corvane::testing {

long allocationCount() { return g_allocations.load(); }

} // namespace corvane::testing
