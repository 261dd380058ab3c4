#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

// Storage for the arrays that grow with the city and that the step reads at random places (the
// units' links and car slots, the cars): on a large city they span a hundred megabytes, and in
// pages of 4 KB nearly every read would also miss the translation cache. An array of at least
// LargeArrayMinBytes starts on a 2 MB boundary and is advised for huge pages before anything is
// written there, so that the system backs each whole 2 MB of it with one huge page; its last
// part, short of 2 MB, keeps small pages rather than hold memory nobody uses. Smaller arrays
// come from the ordinary allocator.
inline constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
inline constexpr std::size_t LargeArrayMinBytes = HugePageBytes;
inline constexpr std::size_t SmallPageBytes = 4096;

// What an array of `bytes` really holds: whole small pages from LargeArrayMinBytes on.
constexpr std::size_t LargeArrayHeldBytes(std::size_t bytes) {
    return bytes < LargeArrayMinBytes ? bytes
                                      : (bytes + SmallPageBytes - 1) / SmallPageBytes * SmallPageBytes;
}

// Huge-page storage of at least LargeArrayMinBytes (LargeArray.cpp); throws std::bad_alloc.
void* AllocateHugePages(std::size_t bytes);
void FreeHugePages(void* p, std::size_t bytes);

// Stateless, so that any two compare equal: vectors using it copy, move and swap as with the
// standard allocator.
template <class T>
class LargeArrayAllocator {
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / 2 / sizeof(T))
            throw std::bad_array_new_length();
        if (n * sizeof(T) < LargeArrayMinBytes)
            return std::allocator<T>().allocate(n);
        return static_cast<T*>(AllocateHugePages(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < LargeArrayMinBytes)
            std::allocator<T>().deallocate(p, n);
        else
            FreeHugePages(p, n * sizeof(T));
    }

    template <class U>
    bool operator==(const LargeArrayAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;

// Bytes a vector holds, as the allocator gave them.
template <class T, class A>
std::size_t HeldBytes(const std::vector<T, A>& v) {
    const std::size_t bytes = v.capacity() * sizeof(T);
    if constexpr (std::is_same_v<A, LargeArrayAllocator<T>>)
        return LargeArrayHeldBytes(bytes);
    else
        return bytes;
}
