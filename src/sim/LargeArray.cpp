#include "sim/LargeArray.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__) && defined(MADV_HUGEPAGE)

// A mapping of its own, one huge page longer than asked, cut down to the aligned part: freeing
// gives it back to the system whole. The advice comes before the first write, which is when the
// system chooses the page size; where it is refused the array simply keeps small pages.
void* AllocateHugePages(std::size_t bytes) {
    const std::size_t held = LargeArrayHeldBytes(bytes);
    void* raw = mmap(nullptr, held + HugePageBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HugePageBytes - 1) & ~std::uintptr_t{HugePageBytes - 1};
    if (aligned > start)
        munmap(raw, aligned - start);
    // Never empty: the mapping was a whole huge page longer than what is kept.
    munmap(reinterpret_cast<void*>(aligned + held), start + HugePageBytes - aligned);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, held, MADV_HUGEPAGE);
    return p;
}

void FreeHugePages(void* p, std::size_t bytes) {
    munmap(p, LargeArrayHeldBytes(bytes));
}

#else

void* AllocateHugePages(std::size_t bytes) {
    return ::operator new(LargeArrayHeldBytes(bytes), std::align_val_t{HugePageBytes});
}

void FreeHugePages(void* p, std::size_t bytes) {
    ::operator delete(p, LargeArrayHeldBytes(bytes), std::align_val_t{HugePageBytes});
}

#endif
