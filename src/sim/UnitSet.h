#pragma once

#include "sim/LargeArray.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of road units that the step fills in any order and reads back in road-unit order: one
// bit per unit.
class UnitSet {
public:
    void Allocate(std::size_t units) { m_words.assign((units + 63) / 64, 0); }
    std::size_t Bytes() const { return HeldBytes(m_words); }

    // Adds the unit when `value` is true, without a branch.
    void Add(std::size_t unit, bool value = true) {
        m_words[unit / 64] |= static_cast<std::uint64_t>(value) << (unit % 64);
    }
    // Adds units through a pointer its user keeps in a local: a loop that stores bytes through
    // other pointers would otherwise have the set's own pointer read again at every insertion.
    class Adder {
    public:
        explicit Adder(std::uint64_t* words) : m_to(words) {}
        void Add(std::size_t unit, bool value) {
            m_to[unit / 64] |= static_cast<std::uint64_t>(value) << (unit % 64);
        }

    private:
        std::uint64_t* m_to;
    };
    Adder Adding() { return Adder(m_words.data()); }

    // Adds every unit of `other` and empties it.
    void TakeAll(UnitSet& other) {
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            m_words[w] |= other.m_words[w];
            other.m_words[w] = 0;
        }
    }
    // Writes the units to `out` in increasing order, empties the set and returns their number.
    // `expected` is about how many there are; `out` needs room for 16 entries past the last.
    int Take(std::int32_t* out, int expected) {
        // A dense set (a jammed city) takes 16 bits of a word without a test, a sparse one 4:
        // a loop that ends after a varying number of bits is mispredicted at nearly every word.
        if (static_cast<std::size_t>(expected) >= 4 * m_words.size())
            return TakeUnrolled<16>(out);
        return TakeUnrolled<4>(out);
    }

private:
    // std::popcount is a library call on the baseline x86-64 this is built for.
    static int CountBits(std::uint64_t v) {
        v -= (v >> 1) & 0x5555555555555555u;
        v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
        v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return static_cast<int>((v * 0x0101010101010101u) >> 56);
    }

    template <int Unrolled>
    int TakeUnrolled(std::int32_t* out) {
        // (Marking the words that hold any without a branch first, then visiting only those,
        // saves mispredictions on a sparse set but costs as much again in instructions.)
        int n = 0;
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            std::uint64_t word = m_words[w];
            if (word == 0)
                continue;
            m_words[w] = 0;
            const auto base = static_cast<std::int32_t>(w * 64);
            std::int32_t* const o = out + n;
            // The top bit keeps the word from being 0, for which counting zeros would take a
            // branch; what is written past the last bit is never read.
            if constexpr (Unrolled <= 4) {
                // A sparse word counts the bits it writes, which costs less than counting all.
                int count = 0;
#pragma GCC unroll 4
                for (int k = 0; k < Unrolled; ++k) {
                    o[k] = base + std::countr_zero(word | (std::uint64_t{1} << 63));
                    count += static_cast<int>(word != 0);
                    word &= word - 1;
                }
                for (; word != 0; ++count) {
                    o[count] = base + std::countr_zero(word);
                    word &= word - 1;
                }
                n += count;
            } else {
                const int count = CountBits(word);
#pragma GCC unroll 16
                for (int k = 0; k < Unrolled; ++k) {
                    o[k] = base + std::countr_zero(word | (std::uint64_t{1} << 63));
                    word &= word - 1;
                }
                for (int k = Unrolled; k < count; ++k) {
                    o[k] = base + std::countr_zero(word);
                    word &= word - 1;
                }
                n += count;
            }
        }
        return n;
    }

    LargeVector<std::uint64_t> m_words;
};
