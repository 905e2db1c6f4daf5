// A preloaded allocator for tests: operator new fails with std::bad_alloc at the Nth allocation
// (LINESCRIPT_FAIL_NEW_AT=N), and with LINESCRIPT_FAIL_NEW_AFTER=1 at every one from then on.
// Counting starts when the library is loaded, after the C++ runtime has set itself up.

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> remaining{-1}; // allocations before the failing one; -1: never fail
bool failAfter = false;
std::atomic<bool> failing{false};

__attribute__((constructor)) void arm() {
    if (const char* at = std::getenv("LINESCRIPT_FAIL_NEW_AT"))
        remaining = std::atol(at) - 1;
    failAfter = std::getenv("LINESCRIPT_FAIL_NEW_AFTER") != nullptr;
}

void* allocate(std::size_t size) {
    if (failing && failAfter)
        throw std::bad_alloc();
    if (remaining.load() >= 0 && remaining-- == 0) {
        failing = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
