/*
 * Implements the Mersenne Twister of Random.h. The 624-word state is renewed all at once and every
 * output is tempered in the same pass. Next and Fill then read those outputs in order until the
 * position reaches the end, which calls for the next renewal. With SSE2 both passes work four
 * words at a time and give the same words as the plain loops.
 */
#include "sim/Random.h"

#include <algorithm>
#include <iterator>
#include <chrono>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t Shift = 397;
constexpr std::uint32_t MatrixA = 0x9908b0dfu;
constexpr std::uint32_t UpperMask = 0x80000000u;
constexpr std::uint32_t LowerMask = 0x7fffffffu;

// The top bit of `upper` with the low 31 bits of `lower`, shifted right once, xored with `far`
// and, when that combined word is odd, with MatrixA.
inline std::uint32_t Mix(std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
    const std::uint32_t y = (upper & UpperMask) | (lower & LowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) * MatrixA);
}

#if defined(__SSE2__)
// Four words at once, exactly as four calls of Mix.
inline __m128i Mix4(__m128i upper, __m128i lower, __m128i far) {
    const __m128i y =
        _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi32(static_cast<int>(UpperMask))),
                     _mm_and_si128(lower, _mm_set1_epi32(static_cast<int>(LowerMask))));
    // 0 minus the low bit is all ones for an odd word and zero otherwise, so the and below picks
    // MatrixA without a branch, as the multiply in Mix does.
    const __m128i odd = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(y, _mm_set1_epi32(1)));
    return _mm_xor_si128(_mm_xor_si128(far, _mm_srli_epi32(y, 1)),
                         _mm_and_si128(odd, _mm_set1_epi32(static_cast<int>(MatrixA))));
}

inline __m128i Load(const std::uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(std::uint32_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i Temper4(__m128i y) {
    y = _mm_xor_si128(y, _mm_srli_epi32(y, 11));
    y = _mm_xor_si128(
        y, _mm_and_si128(_mm_slli_epi32(y, 7), _mm_set1_epi32(static_cast<int>(0x9d2c5680u))));
    y = _mm_xor_si128(
        y, _mm_and_si128(_mm_slli_epi32(y, 15), _mm_set1_epi32(static_cast<int>(0xefc60000u))));
    return _mm_xor_si128(y, _mm_srli_epi32(y, 18));
}
#endif

} // namespace

std::uint32_t SeedFromClock() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // Both halves of the clock count and one value of the entropy source go into the mix, so the
    // seed does not rest on the clock alone.
    std::seed_seq seq{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                      std::random_device{}()};
    std::uint32_t seed = 0;
    seq.generate(&seed, &seed + 1);
    return seed;
}

void CMtRandom::Seed(std::uint32_t seed) {
    m_state[0] = seed;
    for (std::size_t i = 1; i < StateSize; ++i)
        m_state[i] =
            1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    // The position at the end makes the first draw renew the state and fill the outputs.
    m_pos = StateSize;
}

void CMtRandom::Twist() {
    std::uint32_t* x = m_state;
    constexpr std::size_t Half = StateSize - Shift; // 227
    // Word k takes words k + 1 (not yet renewed) and k + 397, which is renewed already once
    // k + 397 wraps round: four at a time never reads a word of its own group that changes.
#if defined(__SSE2__)
    static_assert((StateSize - 1 - Half) % 4 == 0);
    std::size_t k = 0;
    for (; k + 4 <= Half; k += 4)
        Store(x + k, Mix4(Load(x + k), Load(x + k + 1), Load(x + k + Shift)));
    // 227 words are 56 groups of four and three more, done one by one.
    for (; k < Half; ++k)
        x[k] = Mix(x[k], x[k + 1], x[k + Shift]);
    // 396 words, 99 whole groups (the assertion above); the last group reads x[623], which this
    // loop leaves for the line below.
    for (k = Half; k < StateSize - 1; k += 4)
        Store(x + k, Mix4(Load(x + k), Load(x + k + 1), Load(x + k - Half)));
#else
    for (std::size_t k = 0; k < Half; ++k)
        x[k] = Mix(x[k], x[k + 1], x[k + Shift]);
    for (std::size_t k = Half; k < StateSize - 1; ++k)
        x[k] = Mix(x[k], x[k + 1], x[k - Half]);
#endif
    x[StateSize - 1] = Mix(x[StateSize - 1], x[0], x[Shift - 1]);
    TemperOutputs();
    m_pos = 0;
}

void CMtRandom::TemperOutputs() {
    std::size_t i = 0;
#if defined(__SSE2__)
    static_assert(StateSize % 4 == 0);
    for (; i < StateSize; i += 4)
        Store(m_outputs + i, Temper4(Load(m_state + i)));
#endif
    for (; i < StateSize; ++i)
        m_outputs[i] = Temper(m_state[i]);
}

void CMtRandom::Fill(std::uint32_t* out, std::size_t count) {
    while (count > 0) {
        if (m_pos == StateSize)
            Twist();
        // E.g. m_pos 620 and count 10: 4 outputs now, then a renewal and the 6 first outputs,
        // ending at m_pos 6.
        const std::size_t n = count < StateSize - m_pos ? count : StateSize - m_pos;
        std::copy_n(m_outputs + m_pos, n, out);
        m_pos += n;
        out += n;
        count -= n;
    }
}

static_assert(sizeof(CMtRandom::State{}.words) / sizeof(std::uint32_t) == 624);

CMtRandom::State CMtRandom::SaveState() const {
    State state;
    std::copy(std::begin(m_state), std::end(m_state), state.words.begin());
    state.pos = static_cast<std::uint32_t>(m_pos);
    return state;
}

void CMtRandom::RestoreState(const State& state) {
    std::copy(state.words.begin(), state.words.end(), std::begin(m_state));
    // A position past the end becomes the end, so the next draw renews the state rather than
    // reading past the outputs; the outputs are not saved, hence the tempering again.
    m_pos = state.pos <= StateSize ? state.pos : StateSize;
    TemperOutputs();
}
