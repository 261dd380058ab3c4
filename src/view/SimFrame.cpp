#include "view/SimFrame.h"

#include "sim/TrafficSnapshot.h"
#include "view/BandedRegion.h"
#include "view/PixelCanvas.h"
#include "view/TintBlend.h"
#include "view/TrafficPainter.h"
#include "view/ViewColours.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The opaque colour of each car code (0 to 127) as a table: a lookup per square instead of a
// division.
constexpr std::array<QRgb, 128> MakeCodeColours() {
    std::array<QRgb, 128> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = CarColours[i % CarColours.size()] | 0xff000000u;
    return colours;
}
constexpr std::array<QRgb, 128> CodeColours = MakeCodeColours();
inline QRgb CarCodeColour(std::int8_t code) { return CodeColours[static_cast<std::uint8_t>(code) & 127u]; }

// A row of a redrawn square is a few tens of bytes: a library call for each would cost more than
// the copy, and a tick makes hundreds of thousands of them.
inline void CopyRow(QRgb* dst, const QRgb* src, int n) {
#if defined(__SSE2__)
    if (n <= 32) {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        if (i + 2 <= n) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i),
                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)));
            i += 2;
        }
        if (i < n)
            dst[i] = src[i];
        return;
    }
#endif
    std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(QRgb));
}

// A car's row is as short, and a tick fills a few hundred thousand of them.
inline void FillRow(QRgb* dst, QRgb colour, int n) {
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
    if (i + 2 <= n) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), c);
        i += 2;
    }
    if (i < n)
        dst[i] = colour;
#else
    std::fill_n(dst, n, colour);
#endif
}

// Where `codes` shows no car, the car of `above` (n units).
inline void UnderNoCar(std::int8_t* codes, const std::int8_t* above, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi8(static_cast<char>(CTrafficPainter::NoCar));
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        const __m128i empty = _mm_cmpeq_epi8(c, none);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + i), _mm_or_si128(_mm_and_si128(empty, up), _mm_andnot_si128(empty, c)));
    }
#endif
    for (; i < n; ++i)
        if (codes[i] == CTrafficPainter::NoCar)
            codes[i] = above[i];
}

// One bit for each of 16 codes that shows a car.
inline unsigned CarsAmong16(const std::int8_t* codes) {
#if defined(__SSE2__)
    const __m128i none = _mm_set1_epi8(static_cast<char>(CTrafficPainter::NoCar));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes)), none))) &
           0xffffu;
#else
    unsigned bits = 0;
    for (unsigned k = 0; k < 16; ++k)
        bits |= codes[k] != CTrafficPainter::NoCar ? 1u << k : 0u;
    return bits;
#endif
}

// How far ahead of a row being written out its background is asked for, in pixels.
constexpr int PrefetchAhead = 256;

// Writes a finished row out past the cache: it is not read again, and the lines need not be
// fetched before they are overwritten.
inline void StreamRow(QRgb* dst, const QRgb* src, int n) {
#if defined(__SSE2__)
    int i = 0;
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = src[i];
        ++i;
    }
    for (; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(src + i + PrefetchAhead), _MM_HINT_T0);
        for (int k = 0; k < 16; k += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k)));
    }
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    for (; i < n; ++i)
        dst[i] = src[i];
#else
    std::memcpy(dst, src, static_cast<std::size_t>(n) * sizeof(QRgb));
#endif
}

// Writes a row of the background with the cars' row laid over it (a car pixel is opaque, a pixel
// without a car is 0), past the cache as StreamRow does.
inline void StreamOver(QRgb* dst, const QRgb* under, const QRgb* cars, int n) {
    int i = 0;
#if defined(__SSE2__)
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = cars[i] != 0 ? cars[i] : under[i];
        ++i;
    }
    const __m128i zero = _mm_setzero_si128();
    // A cache line at a time, the background asked for a few lines ahead: the whole frame
    // goes by as one stream.
    for (; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(under + i + PrefetchAhead), _MM_HINT_T0);
        for (int k = 0; k < 16; k += 4) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cars + i + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i + k));
            const __m128i none = _mm_cmpeq_epi32(c, zero);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + k), _mm_or_si128(c, _mm_and_si128(none, b)));
        }
    }
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cars + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
        const __m128i none = _mm_cmpeq_epi32(c, zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(c, _mm_and_si128(none, b)));
    }
#endif
    for (; i < n; ++i)
        dst[i] = cars[i] != 0 ? cars[i] : under[i];
}

// StreamOver (or StreamRow without cars) with a row of tints blended over the result
// (TintBlend: 0 where no tint), in the same pass.
template <bool Cars>
void StreamTinted(QRgb* dst, const QRgb* under, const QRgb* cars, const QRgb* tint, int n) {
    const auto pixel = [&](int k) { return Cars && cars[k] != 0 ? cars[k] : under[k]; };
    int i = 0;
#if defined(__SSE2__)
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = TintBlend::OverOrKeep(tint[i], pixel(i));
        ++i;
    }
    const auto four = [&](int k) {
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + k));
        if constexpr (Cars) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cars + k));
            b = _mm_or_si128(c, _mm_and_si128(_mm_cmpeq_epi32(c, _mm_setzero_si128()), b));
        }
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tint + k));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), TintBlend::OverOrKeep4(t, b));
    };
    for (; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(under + i + PrefetchAhead), _MM_HINT_T0);
        for (int k = 0; k < 16; k += 4)
            four(i + k);
    }
    for (; i + 4 <= n; i += 4)
        four(i);
#endif
    for (; i < n; ++i)
        dst[i] = TintBlend::OverOrKeep(tint[i], pixel(i));
}

#if defined(TRAFILANE_TINT_AVX2)
// StreamTinted eight pixels at a time: the blend, not the memory, sets the pace of a tinted row.
template <bool Cars>
__attribute__((target("avx2"))) void StreamTintedAvx2(QRgb* dst, const QRgb* under, const QRgb* cars, const QRgb* tint,
                                                      int n) {
    const auto pixel = [&](int k) { return Cars && cars[k] != 0 ? cars[k] : under[k]; };
    int i = 0;
    while (i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 31) != 0) {
        dst[i] = TintBlend::OverOrKeep(tint[i], pixel(i));
        ++i;
    }
    const auto eight = [&](int k) __attribute__((target("avx2"))) {
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + k));
        if constexpr (Cars) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cars + k));
            b = _mm256_or_si256(c, _mm256_and_si256(_mm256_cmpeq_epi32(c, _mm256_setzero_si256()), b));
        }
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tint + k));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + k), TintBlend::OverOrKeep8(t, b));
    };
    for (; i + 16 <= n; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(under + i + PrefetchAhead), _MM_HINT_T0);
        eight(i);
        eight(i + 8);
    }
    if (i + 8 <= n) {
        eight(i);
        i += 8;
    }
    for (; i < n; ++i)
        dst[i] = TintBlend::OverOrKeep(tint[i], pixel(i));
}
#endif

// The tinted row with the widest blend the processor has.
template <bool Cars>
void StreamTintedRow(QRgb* dst, const QRgb* under, const QRgb* cars, const QRgb* tint, int n) {
#if defined(TRAFILANE_TINT_AVX2)
    if (TintBlend::HasAvx2()) {
        StreamTintedAvx2<Cars>(dst, under, cars, tint, n);
        return;
    }
#endif
    StreamTinted<Cars>(dst, under, cars, tint, n);
}

} // namespace

void CSimFrame::Release() {
    m_background = QImage();
    m_frame = QImage();
    m_band = QImage();
    m_row = {};
    m_cars.clear();
    m_carsRead.clear();
    m_lights.clear();
    m_shownLights.clear();
    m_visibleLights.clear();
    m_dirty.clear();
    m_valid = false;
}

QRegion CSimFrame::Update(const FrameGeometry& geometry, const TrafficSnapshot& sim,
                          const BackgroundPainter& background) {
    if (!IsCurrent(geometry) || sim.lights.size() != m_lights.size()) {
        if (m_valid && ScrollBackground(geometry, background)) {
            ReadTraffic(sim);
        } else {
            m_geometry = geometry;
            RenderAll(sim, background);
        }
        return QRegion(QRect(QPoint(0, 0), geometry.size));
    }
    std::fill(m_dirty.begin(), m_dirty.end(), std::uint8_t{0});
    const QRect visible = geometry.VisiblePicture();
    const std::vector<SimLight>& lights = sim.lights;

    // Everything is drawn from the cars as they are now.
    m_carsRead.resize(m_cars.size());
    ReadCars(sim, m_carsRead);
    m_cars.swap(m_carsRead);

    // A unit whose car came, went or changed colour: its square is to be drawn again.
    bool changed = MarkChangedUnits(m_carsRead);

    // A light that changed: its disc again, with whatever else lies there. Lights with the same
    // timing all change together, so only the lights in sight are visited.
    for (const std::int32_t index : m_visibleLights) {
        const auto l = static_cast<std::size_t>(index);
        const std::int8_t green = lights[l].green ? 1 : 0;
        if (green == m_lights[l])
            continue;
        m_lights[l] = green;
        m_shownLights[l] = lights[l];
        const QRect r = m_lightRects[l] & visible;
        if (!r.isEmpty())
            MarkDirty(r);
        changed = true;
    }
    return changed ? DirtyRegion() : QRegion();
}

// Per pixel the order of a whole frame: background, lights in list order, cars column by column.
// Each rectangle ends fully drawn, so rectangles that overlap may come in any order. A tick's
// region holds thousands of them: the rows are written by hand. Each band of a rectangle is put
// together in a buffer that stays in the cache, then written to the target once, so that the
// target's memory is written as by a plain copy and never read.
void CSimFrame::Paint(QImage& target, QPoint offset, const QRegion& region, const BandOverlay& overlay,
                      const RowTint& rowTint) const {
    if (m_background.isNull() || target.isNull())
        return;
    const int s = m_geometry.scale;
    const QPoint o = m_geometry.origin;
    const QRect visible = m_geometry.VisiblePicture();
    const QRect reach = QRect(QPoint(0, 0), m_geometry.size) &
                        QRect(-offset.x() / s, -offset.y() / s, target.width() / s, target.height() / s);
    if (m_band.width() != m_background.width() || m_band.height() != ComposeRows * s)
        m_band = QImage(m_background.width(), ComposeRows * s, QImage::Format_RGB32);
    const qsizetype stride = target.bytesPerLine();
    const qsizetype from = m_background.bytesPerLine();
    const qsizetype via = m_band.bytesPerLine();
    uchar* const bits = target.bits();
    uchar* const buffer = m_band.bits();
    const uchar* const background = m_background.constBits();
    m_layerValid = false; // the cars may have moved since the last call
    for (const QRect& exposed : region) {
        const QRect all = exposed & reach;
        for (int top = all.top(); top <= all.bottom(); top += ComposeRows) {
            const QRect band(all.left(), top, all.width(), std::min(ComposeRows, all.bottom() + 1 - top));
            const int x0 = band.left() * s;
            const int width = band.width() * s;
            const int y0 = band.top() * s;
            const int rows = band.height() * s;
            const QRect r = band.translated(o) & visible;
            // An overlay is drawn over the band buffer, so only a plain band may skip it, or a
            // wide band whose tint can be blended row by row. A tick's changed blocks are
            // mostly narrow where cars are few, and there the row's set-up (the squares' columns,
            // the tint's row) costs more than the buffer; where cars are many, whole rows of
            // blocks change, and the buffer's extra passes over every pixel cost more.
            const bool tintRows = overlay && rowTint && band.width() >= TintRowsWidth;
            if (!m_composeInBands && (!overlay || tintRows) && NoLightMeets(r)) {
                ComposeBandByRows(target, offset, band, r, tintRows ? &rowTint : nullptr);
                continue;
            }
            for (int k = 0; k < rows; ++k)
                CopyRow(reinterpret_cast<QRgb*>(buffer + static_cast<qsizetype>(k) * via),
                        reinterpret_cast<const QRgb*>(background + static_cast<qsizetype>(y0 + k) * from) + x0, width);
            if (!r.isEmpty())
                PaintTraffic(m_band, QPoint(-x0, -y0), r);
            if (overlay)
                overlay(m_band, QPoint(-x0, -y0), band);
            for (int k = 0; k < rows; ++k)
                StreamRow(reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y0 + k + offset.y()) * stride) + x0 + offset.x(),
                          reinterpret_cast<const QRgb*>(buffer + static_cast<qsizetype>(k) * via), width);
        }
    }
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

bool CSimFrame::NoLightMeets(const QRect& r) const {
    if (m_visibleLights.empty() || r.isEmpty())
        return true;
    LightsMeeting(r, m_meeting);
    return m_meeting.empty();
}

namespace {
inline int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
} // namespace

// Without a light, a row of the band is the background with the car squares crossing it laid
// over. The squares crossing a row are laid out once in a row of their own, in the first-level
// cache, for all the rows they cross alike; each row then goes out in one pass over the
// background (a row without a car as a plain copy).
void CSimFrame::ComposeBandByRows(QImage& target, QPoint offset, const QRect& band, const QRect& r,
                                  const RowTint* tint) const {
    const int s = m_geometry.scale;
    const QPoint o = m_geometry.origin;
    const int x0 = band.left() * s;
    const int width = band.width() * s;
    const qsizetype stride = target.bytesPerLine();
    const qsizetype from = m_background.bytesPerLine();
    uchar* const bits = target.bits();
    const uchar* const background = m_background.constBits();
    if (m_row.size() < static_cast<std::size_t>(width))
        m_row.resize(static_cast<std::size_t>(width));
    const int u = std::max(1, m_geometry.unitSize);
    const int a = CTrafficPainter::ImageOffset(u);
    const int p = CTrafficPainter::PictureSize;
    const QRect near = r.isEmpty()
                           ? QRect()
                           : CTrafficPainter(m_resources, u, s).UnitsNear(r, m_units.right() + 1, m_units.bottom() + 1) &
                                 m_units;
    // The squares' columns, and the row of cars, are kept from the band above when it was laid
    // out for the same columns.
    const std::array<int, 4> columns{x0, width, r.left(), r.right()};
    bool spansValid = m_layerValid && columns == m_layerColumns;
    if (!spansValid) {
        m_layerColumns = columns;
        m_columnSpans.clear();
        m_spanColumn = near.left() - m_units.left();
        for (int ux = near.left(); ux <= near.right(); ++ux) {
            const int left = std::max(ux * u + a, r.left());
            const int right = std::min(ux * u + a + p, r.right() + 1);
            m_columnSpans.push_back(left < right ? ColumnSpan{(left - o.x()) * s - x0, (right - left) * s} : ColumnSpan{0, 0});
        }
        m_rowCodes.resize(m_columnSpans.size() + 16);
        m_nextCodes.resize(m_columnSpans.size() + 16);
    }
    const std::size_t spans = m_columnSpans.size();
    const auto unitsWide = static_cast<std::size_t>(m_units.width());
    for (int vy = band.top(); vy <= band.bottom(); ++vy) {
        // The unit rows whose square crosses this picture row, in the units in sight.
        const int py = vy + o.y();
        int top = 1;
        int bottom = 0;
        if (!near.isEmpty() && py >= r.top() && py <= r.bottom()) {
            top = std::max(FloorDiv(py - a - p, u) + 1, near.top());
            bottom = std::min(FloorDiv(py - a, u), near.bottom());
        }
        if (!spansValid || top != m_layerTop || bottom != m_layerBottom) {
            // The cars of these rows laid out once: column by column, and in a column the lowest
            // square, as drawn last.
            std::int8_t* codes = m_nextCodes.data();
            if (top <= bottom && spans > 0) {
                const std::int8_t* lowest = m_cars.data() + static_cast<std::size_t>(bottom - m_units.top()) * unitsWide +
                                            m_spanColumn;
                std::memcpy(codes, lowest, spans);
                for (int uy = bottom - 1; uy >= top; --uy)
                    UnderNoCar(codes, m_cars.data() + static_cast<std::size_t>(uy - m_units.top()) * unitsWide + m_spanColumn,
                               spans);
            } else {
                std::fill_n(codes, spans, std::int8_t{CTrafficPainter::NoCar});
            }
            std::fill_n(codes + spans, 16, std::int8_t{CTrafficPainter::NoCar});
            // The row holds the cars of the rows laid out before: only the squares of the columns
            // that lost their car are wiped, before the new ones are laid over. The columns with
            // a car are found 16 at a time: a branch for each column would be mispredicted at
            // every gap between cars.
            const std::int8_t* before = m_rowCodes.data();
            if (!spansValid) {
                std::fill_n(m_row.data(), width, QRgb{0});
            } else {
                for (std::size_t i = 0; i < spans; i += 16)
                    for (unsigned gone = CarsAmong16(before + i) & ~CarsAmong16(codes + i); gone != 0; gone &= gone - 1) {
                        const ColumnSpan span = m_columnSpans[i + static_cast<std::size_t>(std::countr_zero(gone))];
                        FillRow(m_row.data() + span.x, QRgb{0}, span.width);
                    }
            }
            m_rowHasCars = false;
            for (std::size_t i = 0; i < spans; i += 16) {
                for (unsigned present = CarsAmong16(codes + i); present != 0; present &= present - 1) {
                    const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(present));
                    const ColumnSpan span = m_columnSpans[k];
                    FillRow(m_row.data() + span.x, CarCodeColour(codes[k]), span.width);
                    m_rowHasCars = true;
                }
            }
            m_rowCodes.swap(m_nextCodes);
            m_layerTop = top;
            m_layerBottom = bottom;
            spansValid = true;
            m_layerValid = true;
        }
        const QRgb* tinted = tint != nullptr ? (*tint)(vy, band.left(), band.width()) : nullptr;
        for (int y = vy * s, end = y + s; y < end; ++y) {
            const QRgb* under = reinterpret_cast<const QRgb*>(background + static_cast<qsizetype>(y) * from) + x0;
            QRgb* out = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y + offset.y()) * stride) + x0 + offset.x();
            if (tinted != nullptr) {
                if (m_rowHasCars)
                    StreamTintedRow<true>(out, under, m_row.data(), tinted, width);
                else
                    StreamTintedRow<false>(out, under, nullptr, tinted, width);
                continue;
            }
            if (!m_rowHasCars) {
                StreamRow(out, under, width);
                continue;
            }
            StreamOver(out, under, m_row.data(), width);
        }
    }
}

const QImage& CSimFrame::PaintInFrame(const QRegion& region) {
    if (m_frame.size() != m_background.size())
        m_frame = QImage(m_background.size(), QImage::Format_RGB32);
    Paint(m_frame, QPoint(0, 0), region);
    return m_frame;
}

void CSimFrame::PaintTraffic(QImage& target, QPoint offset, const QRect& r) const {
    std::vector<std::int32_t>& meeting = m_meeting;
    meeting.clear();
    if (!m_visibleLights.empty())
        LightsMeeting(r, meeting);
    if (!meeting.empty()) {
        const int s = m_geometry.scale;
        const CTrafficPainter traffic(m_resources, m_geometry.unitSize, s);
        CPixelCanvas canvas(target, m_geometry.origin - offset / s, s);
        canvas.SetClip(r);
        for (const std::int32_t l : meeting)
            traffic.PaintLight(canvas, m_shownLights[static_cast<std::size_t>(l)]);
    }
    PaintCars(target, offset, r);
}

// The cars whose square meets `r` (view pixels inside the picture), column by column.
void CSimFrame::PaintCars(QImage& target, QPoint offset, const QRect& r) const {
    const int s = m_geometry.scale;
    const QPoint o = m_geometry.origin - offset / s;
    const qsizetype stride = target.bytesPerLine();
    uchar* const frame = target.bits();
    const int u = std::max(1, m_geometry.unitSize);
    const int a = CTrafficPainter::ImageOffset(u);
    const QRect near = CTrafficPainter(m_resources, u, s).UnitsNear(r, m_units.right() + 1, m_units.bottom() + 1) &
                       m_units;
    for (int ux = near.left(); ux <= near.right(); ++ux) {
        const int left = std::max(ux * u + a, r.left());
        const int right = std::min(ux * u + a + CTrafficPainter::PictureSize, r.right() + 1);
        if (left >= right)
            continue;
        const auto unitsWide = static_cast<std::size_t>(m_units.width());
        const std::int8_t* column = m_cars.data() + (ux - m_units.left());
        const int dx = (left - o.x()) * s;
        const int w = (right - left) * s;
        for (int uy = near.top(); uy <= near.bottom(); ++uy) {
            const std::int8_t code = column[static_cast<std::size_t>(uy - m_units.top()) * unitsWide];
            if (code == CTrafficPainter::NoCar)
                continue;
            const int top = std::max(uy * u + a, r.top());
            const int bottom = std::min(uy * u + a + CTrafficPainter::PictureSize, r.bottom() + 1);
            if (top >= bottom)
                continue;
            const QRgb colour = CarCodeColour(code);
            for (int y = (top - o.y()) * s, end = (bottom - o.y()) * s; y < end; ++y)
                FillRow(reinterpret_cast<QRgb*>(frame + static_cast<qsizetype>(y) * stride) + dx, colour, w);
        }
    }
}

void CSimFrame::RenderAll(const TrafficSnapshot& sim, const BackgroundPainter& background) {
    const FrameGeometry& g = m_geometry;
    const QSize device = g.size * g.scale;
    if (m_background.size() != device)
        m_background = QImage(device, QImage::Format_RGB32);
    RenderBackground(QRect(QPoint(0, 0), g.size), background);
    ReadTraffic(sim);
    m_valid = true;
}

void CSimFrame::RenderBackground(const QRect& window, const BackgroundPainter& background) {
    const FrameGeometry& g = m_geometry;
    const QRect visible = g.VisiblePicture();
    // Band by band, the background filled and drawn while its rows are still in the cache.
    CPixelCanvas under(m_background, g.origin, g.scale);
    const qsizetype stride = m_background.bytesPerLine();
    const int x0 = window.left() * g.scale;
    const int width = window.width() * g.scale;
    for (int top = window.top(); top <= window.bottom(); top += BandHeight) {
        const int rows = std::min(BandHeight, window.bottom() + 1 - top);
        for (int y = top * g.scale, end = (top + rows) * g.scale; y < end; ++y)
            FillRow(reinterpret_cast<QRgb*>(m_background.bits() + static_cast<qsizetype>(y) * stride) + x0,
                    g.window | 0xff000000u, width);
        const QRect band = QRect(g.origin.x() + window.left(), g.origin.y() + top, window.width(), rows) & visible;
        if (!band.isEmpty()) {
            under.SetClip(band);
            background(under);
        }
    }
}

bool CSimFrame::ScrollBackground(const FrameGeometry& geometry, const BackgroundPainter& background) {
    FrameGeometry moved = geometry;
    moved.origin = m_geometry.origin;
    const QPoint d = geometry.origin - m_geometry.origin;
    const QSize size = geometry.size;
    if (!(moved == m_geometry) || std::abs(d.x()) >= size.width() || std::abs(d.y()) >= size.height() ||
        m_background.size() != size * geometry.scale)
        return false;
    m_geometry = geometry;
    // The pixels still in sight, row by row, in the order that reads each row before it is
    // overwritten.
    const int s = geometry.scale;
    const int dx = d.x() * s;
    const int dy = d.y() * s;
    const int height = m_background.height();
    const auto bytes = static_cast<std::size_t>(m_background.width() - std::abs(dx)) * sizeof(QRgb);
    const qsizetype stride = m_background.bytesPerLine();
    uchar* const bits = m_background.bits();
    const qsizetype from = std::max(dx, 0) * static_cast<qsizetype>(sizeof(QRgb));
    const qsizetype to = std::max(-dx, 0) * static_cast<qsizetype>(sizeof(QRgb));
    const auto move = [&](int y) {
        std::memmove(bits + static_cast<qsizetype>(y) * stride + to, bits + static_cast<qsizetype>(y + dy) * stride + from,
                     bytes);
    };
    if (dy >= 0)
        for (int y = 0; y < height - dy; ++y)
            move(y);
    else
        for (int y = height - 1; y >= -dy; --y)
            move(y);
    // The strips brought into sight: the rows across the whole width, then the columns beside
    // the rows kept.
    const QRect rows = d.y() > 0 ? QRect(0, size.height() - d.y(), size.width(), d.y())
                                 : QRect(0, 0, size.width(), -d.y());
    const QRect kept = QRect(QPoint(0, 0), size) - QMargins(0, std::max(-d.y(), 0), 0, std::max(d.y(), 0));
    const QRect columns = d.x() > 0 ? QRect(size.width() - d.x(), kept.top(), d.x(), kept.height())
                                    : QRect(0, kept.top(), -d.x(), kept.height());
    if (!rows.isEmpty())
        RenderBackground(rows, background);
    if (!columns.isEmpty())
        RenderBackground(columns, background);
    return true;
}

void CSimFrame::ReadTraffic(const TrafficSnapshot& sim) {
    const FrameGeometry& g = m_geometry;
    const QRect visible = g.VisiblePicture();
    const CTrafficPainter traffic(m_resources, g.unitSize, g.scale);
    m_units = traffic.UnitsNear(visible, sim.unitWidth, sim.unitHeight);
    m_cars.assign(static_cast<std::size_t>(m_units.width()) * static_cast<std::size_t>(m_units.height()), -1);
    ReadCars(sim, m_cars);
    m_lights.clear();
    m_shownLights = sim.lights;
    for (const SimLight& light : sim.lights)
        m_lights.push_back(light.green ? 1 : 0);
    IndexLights(sim);

    m_blockColumns = (g.size.width() + BlockSize - 1) / BlockSize;
    m_blockRows = (g.size.height() + BlockSize - 1) / BlockSize;
    m_dirty.assign(static_cast<std::size_t>(m_blockColumns) * static_cast<std::size_t>(m_blockRows), 0);
    IndexBlocks();
}

// The cars in array order rather than unit by unit: one pass over the records instead of a
// scattered read for every unit in sight.
void CSimFrame::ReadCars(const TrafficSnapshot& sim, std::vector<std::int8_t>& codes) const {
    std::fill(codes.begin(), codes.end(), std::int8_t{CTrafficPainter::NoCar});
    if (m_units.isEmpty())
        return;
    const auto wide = static_cast<unsigned>(m_units.width());
    const auto high = static_cast<unsigned>(m_units.height());
    const int left = m_units.left();
    const int top = m_units.top();
    std::int8_t* const out = codes.data();
    for (const TrafficCar& car : sim.cars) {
        // Outside the units in sight, the differences wrap to large values.
        const auto dx = static_cast<unsigned>(car.x - left);
        const auto dy = static_cast<unsigned>(car.y - top);
        if (dx < wide && dy < high)
            out[static_cast<std::size_t>(dy) * wide + dx] = static_cast<std::int8_t>(car.shade);
    }
}

void CSimFrame::IndexLights(const TrafficSnapshot& sim) {
    const CTrafficPainter traffic(m_resources, m_geometry.unitSize, m_geometry.scale);
    const std::vector<SimLight>& lights = sim.lights;
    const auto height = static_cast<std::size_t>(m_units.height());
    const std::size_t units = m_cars.size();
    const QRect visible = m_geometry.VisiblePicture();
    m_visibleLights.clear();
    m_lightRects.resize(lights.size());
    for (std::size_t l = 0; l < lights.size(); ++l) {
        m_lightRects[l] = traffic.LightRect(lights[l]);
        if (m_lightRects[l].intersects(visible))
            m_visibleLights.push_back(static_cast<std::int32_t>(l));
    }
    // The visible lights by the unit they stand on, each unit's in list order; those standing
    // outside the units in sight apart.
    // Kept between frames: a counter for each unit in sight is half a megabyte at 3840 x 2160,
    // and a fresh one each time would be fresh memory, every page of it faulted in.
    std::vector<std::int32_t>& anchored = m_lightCursor;
    anchored.assign(units + 1, 0);
    m_strayLights.clear();
    const auto unitOf = [&](const SimLight& light) {
        return static_cast<std::size_t>(light.x - m_units.left()) * height +
               static_cast<std::size_t>(light.y - m_units.top());
    };
    for (const std::int32_t l : m_visibleLights) {
        const SimLight& light = lights[static_cast<std::size_t>(l)];
        if (m_units.contains(light.x, light.y))
            ++anchored[unitOf(light) + 1];
        else
            m_strayLights.push_back(l);
    }
    for (std::size_t u = 0; u < units; ++u)
        anchored[u + 1] += anchored[u];
    m_lightAnchorStart = anchored;
    m_lightsAnchored.assign(static_cast<std::size_t>(anchored[units]), 0);
    for (const std::int32_t l : m_visibleLights) {
        const SimLight& light = lights[static_cast<std::size_t>(l)];
        if (m_units.contains(light.x, light.y))
            m_lightsAnchored[static_cast<std::size_t>(anchored[unitOf(light)]++)] = l;
    }
}

// A light's picture lies within a unit of the unit it stands on: the lights meeting `r` stand on
// the units near it.
void CSimFrame::LightsMeeting(const QRect& r, std::vector<std::int32_t>& out) const {
    out.clear();
    if (r.isEmpty())
        return;
    const CTrafficPainter traffic(m_resources, m_geometry.unitSize, m_geometry.scale);
    const QRect near =
        traffic.UnitsNear(r, m_units.right() + 1, m_units.bottom() + 1).adjusted(-1, -1, 1, 1) & m_units;
    const auto height = static_cast<std::size_t>(m_units.height());
    for (int ux = near.left(); ux <= near.right(); ++ux) {
        for (int uy = near.top(); uy <= near.bottom(); ++uy) {
            const std::size_t u = static_cast<std::size_t>(ux - m_units.left()) * height +
                                  static_cast<std::size_t>(uy - m_units.top());
            for (std::int32_t k = m_lightAnchorStart[u]; k < m_lightAnchorStart[u + 1]; ++k) {
                const std::int32_t l = m_lightsAnchored[static_cast<std::size_t>(k)];
                if (m_lightRects[static_cast<std::size_t>(l)].intersects(r))
                    out.push_back(l);
            }
        }
    }
    for (const std::int32_t l : m_strayLights)
        if (m_lightRects[static_cast<std::size_t>(l)].intersects(r))
            out.push_back(l);
    // Painted in list order, as in a whole frame.
    std::sort(out.begin(), out.end());
}

// A unit's square spans the same blocks across as every unit of its column, and down as every
// unit of its row: both found once per background.
void CSimFrame::IndexBlocks() {
    const QRect visible = m_geometry.VisiblePicture();
    const QPoint o = m_geometry.origin;
    const int u = m_geometry.unitSize;
    const int a = CTrafficPainter::ImageOffset(u);
    const int p = CTrafficPainter::PictureSize;
    const auto blocks = [](int first, int last, int low, int high, int origin) {
        first = std::max(first, low);
        last = std::min(last, high);
        if (first > last)
            return std::pair<int, int>(1, 0);
        return std::pair<int, int>((first - origin) / BlockSize, (last - origin) / BlockSize);
    };
    m_blockColumnsOfUnit.clear();
    for (int ux = m_units.left(); ux <= m_units.right(); ++ux)
        m_blockColumnsOfUnit.push_back(blocks(ux * u + a, ux * u + a + p - 1, visible.left(), visible.right(), o.x()));
    m_blockRowsOfUnit.clear();
    for (int uy = m_units.top(); uy <= m_units.bottom(); ++uy)
        m_blockRowsOfUnit.push_back(blocks(uy * u + a, uy * u + a + p - 1, visible.top(), visible.bottom(), o.y()));
    m_blockLine.assign(static_cast<std::size_t>(m_blockColumns), 0);
}

// Row of units by row of units: the changed units' blocks gathered in one row of blocks, then
// laid over the rows of blocks that row of squares meets. Runs of 16 alike units are passed over
// at once: with few cars moving, most of the comparison is that.
bool CSimFrame::MarkChangedUnits(const std::vector<std::int8_t>& before) {
    const auto wide = static_cast<std::size_t>(m_units.width());
    const auto columns = static_cast<std::size_t>(m_blockColumns);
    bool changed = false;
    for (std::size_t row = 0; row < m_blockRowsOfUnit.size(); ++row) {
        const auto [firstRow, lastRow] = m_blockRowsOfUnit[row];
        if (firstRow > lastRow)
            continue;
        const std::int8_t* now = m_cars.data() + row * wide;
        const std::int8_t* was = before.data() + row * wide;
        bool any = false;
        const auto mark = [&](std::size_t i) {
            const auto [first, last] = m_blockColumnsOfUnit[i];
            if (first > last)
                return;
            if (!any) {
                std::fill(m_blockLine.begin(), m_blockLine.end(), std::uint8_t{0});
                any = true;
            }
            for (int c = first; c <= last; ++c)
                m_blockLine[static_cast<std::size_t>(c)] = 1;
        };
        std::size_t i = 0;
#if defined(__SSE2__)
        for (; i + 16 <= wide; i += 16) {
            const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(was + i)));
            for (auto differ = static_cast<unsigned>(~_mm_movemask_epi8(same)) & 0xffffu; differ != 0; differ &= differ - 1)
                mark(i + static_cast<std::size_t>(std::countr_zero(differ)));
        }
#endif
        for (; i < wide; ++i)
            if (now[i] != was[i])
                mark(i);
        if (!any)
            continue;
        changed = true;
        for (int r = firstRow; r <= lastRow; ++r) {
            std::uint8_t* dirty = m_dirty.data() + static_cast<std::size_t>(r) * columns;
            for (std::size_t c = 0; c < columns; ++c)
                dirty[c] |= m_blockLine[c];
        }
    }
    return changed;
}

void CSimFrame::MarkDirty(const QRect& r) {
    const QPoint o = m_geometry.origin;
    const int c0 = (r.left() - o.x()) / BlockSize;
    const int c1 = (r.right() - o.x()) / BlockSize;
    const int r0 = (r.top() - o.y()) / BlockSize;
    const int r1 = (r.bottom() - o.y()) / BlockSize;
    for (int row = r0; row <= r1; ++row)
        std::memset(m_dirty.data() + static_cast<std::size_t>(row * m_blockColumns + c0), 1,
                    static_cast<std::size_t>(c1 - c0 + 1));
}

QRegion CSimFrame::DirtyRegion() const {
    // Runs of dirty blocks, row by row.
    CBandedRegion region;
    for (int row = 0; row < m_blockRows; ++row) {
        const std::uint8_t* line = m_dirty.data() + static_cast<std::size_t>(row * m_blockColumns);
        region.BeginRow();
        // A row broken into many short pieces is drawn whole: a row is written at the speed of a
        // copy only in long runs of whole cache lines, and each piece costs its own set-up.
        int pieces = 0;
        int dirty = 0;
        for (int col = 0; col < m_blockColumns; ++col) {
            dirty += line[col];
            pieces += line[col] != 0 && (col == 0 || line[col - 1] == 0) ? 1 : 0;
        }
        if (pieces > WholeRowPieces || (dirty > 0 && dirty * 2 >= m_blockColumns)) {
            region.Add(QRect(0, row * BlockSize, m_blockColumns * BlockSize, BlockSize));
            pieces = m_blockColumns; // nothing more to find in this row
        }
        int col = pieces == m_blockColumns ? m_blockColumns : 0;
        while (col < m_blockColumns) {
            if (line[col] == 0) {
                ++col;
                continue;
            }
            const int first = col;
            while (col < m_blockColumns && line[col] != 0)
                ++col;
            region.Add(QRect(first * BlockSize, row * BlockSize, (col - first) * BlockSize, BlockSize));
        }
        region.EndRow();
    }
    return region.Region();
}
