#include "sim/LargeArray.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>

namespace {

bool HugeAligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % HugePageBytes == 0;
}

// An array whose elements tell where they stand, so that a copy that lost or moved any shows.
LargeVector<std::uint32_t> Numbered(std::size_t n, std::uint32_t first) {
    LargeVector<std::uint32_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

bool IsNumbered(const LargeVector<std::uint32_t>& v, std::uint32_t first) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != first + i)
            return false;
    return true;
}

// The flags of the mapping that holds `p`, from the process's own list of mappings, or "" where
// the system offers none.
std::string MappingFlags(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-' &&
            line.find(':') > line.find(' '))
            inside = from <= at && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

} // namespace

// Around the threshold an array changes where it comes from: each side must hold every element
// it was asked for, the large side from a huge-page boundary, in whole small pages.
TEST(LargeArray, ArraysFromTheThresholdOnAreWholeAlignedHugePages) {
    struct Case {
        std::size_t bytes;
        std::size_t held;
    };
    const Case cases[] = {
        {LargeArrayMinBytes - 1, LargeArrayMinBytes - 1},
        {LargeArrayMinBytes, LargeArrayMinBytes},
        {LargeArrayMinBytes + 1, LargeArrayMinBytes + SmallPageBytes},
        {5 * HugePageBytes - 1, 5 * HugePageBytes},
        {5 * HugePageBytes + SmallPageBytes + 1, 5 * HugePageBytes + 2 * SmallPageBytes},
    };
    static_assert(LargeArrayMinBytes % SmallPageBytes == 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        LargeVector<std::uint8_t> v(c.bytes, 7);
        EXPECT_EQ(HeldBytes(v), c.held);
        // Below the threshold the ordinary allocator may still happen to align (ThreadSanitizer's
        // does for arrays this size), so only the large side's alignment is a promise.
        if (c.bytes >= LargeArrayMinBytes) {
            EXPECT_TRUE(HugeAligned(v.data()));
        }
        EXPECT_EQ(v.front(), 7);
        EXPECT_EQ(v.back(), 7);
        v.back() = 9;
        EXPECT_EQ(v.back(), 9);
    }
    // Elements wider than a byte count in bytes, not in elements.
    const LargeVector<std::uint64_t> wide(LargeArrayMinBytes / 8);
    EXPECT_TRUE(HugeAligned(wide.data()));
    EXPECT_EQ(HeldBytes(wide), LargeArrayMinBytes);
    const std::vector<std::uint64_t> plain(LargeArrayMinBytes / 8 + 1);
    EXPECT_EQ(HeldBytes(plain), LargeArrayMinBytes + 8);
}

// The step's buffers and the snapshots copy, assign and swap arrays across the threshold both
// ways, reusing or handing over memory as the standard allocator would.
TEST(LargeArray, CopiesAssignsAndSwapsAcrossTheThreshold) {
    const std::size_t large = LargeArrayMinBytes / 4 + 1000;
    const std::size_t small = 1000;

    LargeVector<std::uint32_t> a = Numbered(large, 1);
    LargeVector<std::uint32_t> b = Numbered(small, 5);
    const LargeVector<std::uint32_t> copy = a;
    EXPECT_TRUE(IsNumbered(copy, 1));
    EXPECT_NE(copy.data(), a.data());

    b = a; // small to large
    EXPECT_EQ(b.size(), large);
    EXPECT_TRUE(IsNumbered(b, 1));
    b = Numbered(small, 3); // large to small, by a move
    EXPECT_TRUE(IsNumbered(b, 3));

    const std::uint32_t* const aData = a.data();
    const std::uint32_t* const bData = b.data();
    a.swap(b);
    EXPECT_EQ(a.data(), bData);
    EXPECT_EQ(b.data(), aData);
    EXPECT_TRUE(IsNumbered(a, 3));
    EXPECT_TRUE(IsNumbered(b, 1));

    LargeVector<std::uint32_t> moved = std::move(b);
    EXPECT_EQ(moved.data(), aData);
    EXPECT_TRUE(IsNumbered(moved, 1));

    // Growing past the threshold moves the elements into huge pages; shrinking keeps them there.
    LargeVector<std::uint32_t> grown = Numbered(small, 0);
    grown.resize(large);
    EXPECT_TRUE(HugeAligned(grown.data()));
    grown.resize(small);
    EXPECT_TRUE(IsNumbered(grown, 0));
    EXPECT_EQ(HeldBytes(grown), LargeArrayHeldBytes(grown.capacity() * 4));
}

// The advice must reach the system before the first write, on the whole mapping: afterwards the
// pages already written stay small.
TEST(LargeArray, LargeArraysAreAdvisedForHugePages) {
    const LargeVector<std::uint8_t> v(LargeArrayMinBytes);
    const std::string flags = MappingFlags(v.data());
    if (flags.empty())
        GTEST_SKIP() << "no list of mappings on this system";
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
}
