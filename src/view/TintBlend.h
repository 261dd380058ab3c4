#pragma once

#include <QRgb>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TRAFILANE_TINT_AVX2 1
#endif

// The heatmap's tint over an opaque pixel: source-over of a premultiplied colour of one opacity,
// rounded as Qt's raster painter rounds. Shared by the band buffer's blend and the rows written
// straight to the window, so that both give the same pixels.
namespace TintBlend {

// Opacity of the tint: the cars stay visible under it.
constexpr int Alpha = 170;
// What stays of the pixel under it, out of 255.
constexpr quint32 Keep = 255u - Alpha;

// Each channel of dst times `keep` / 255 as the painter rounds it, plus the colour.
inline QRgb Over(QRgb tint, quint32 keep, QRgb dst) {
    quint32 rb = (dst & 0xff00ffu) * keep;
    rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    quint32 ag = ((dst >> 8) & 0xff00ffu) * keep;
    ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return tint + (ag | rb);
}

// Over() of a tint of opacity Alpha, or the pixel itself where the tint is 0 (no tint).
inline QRgb OverOrKeep(QRgb tint, QRgb dst) { return tint == 0 ? dst : Over(tint, Keep, dst); }

#if defined(__SSE2__)
// OverOrKeep() on four pixels. For keep 85 the painter's rounding of c * 85 / 255 is exactly
// ((c + 1) * 0x5556) >> 16 for every channel value c, and ((c + 1) * 0xffff) >> 16 is c: one
// multiply of the high halves per lane stands for the three steps of the rounding, and a lane
// without a tint multiplies by the second factor and keeps its pixel.
inline __m128i OverOrKeep4(__m128i tint, __m128i dst) {
    static_assert(Keep == 85, "the factor 0x5556 rounds as the painter only for a keep of 85");
    const __m128i factor = _mm_or_si128(_mm_cmpeq_epi32(tint, _mm_setzero_si128()), _mm_set1_epi16(0x5556));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i rb = _mm_mulhi_epu16(_mm_add_epi16(_mm_and_si128(dst, _mm_set1_epi16(0x00ff)), one), factor);
    const __m128i ag = _mm_mulhi_epu16(_mm_add_epi16(_mm_srli_epi16(dst, 8), one), factor);
    return _mm_add_epi32(_mm_or_si128(rb, _mm_slli_epi16(ag, 8)), tint);
}
#endif

#if defined(TRAFILANE_TINT_AVX2)
// The same on eight pixels, for the processors that have AVX2 (see HasAvx2).
__attribute__((target("avx2"))) inline __m256i OverOrKeep8(__m256i tint, __m256i dst) {
    const __m256i factor = _mm256_or_si256(_mm256_cmpeq_epi32(tint, _mm256_setzero_si256()), _mm256_set1_epi16(0x5556));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i rb =
        _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_and_si256(dst, _mm256_set1_epi16(0x00ff)), one), factor);
    const __m256i ag = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_srli_epi16(dst, 8), one), factor);
    return _mm256_add_epi32(_mm256_or_si256(rb, _mm256_slli_epi16(ag, 8)), tint);
}

inline bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace TintBlend
