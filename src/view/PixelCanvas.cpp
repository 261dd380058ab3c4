/*
 * Draws into a QImage that shows part of a larger logical picture: each logical unit is scale x
 * scale device pixels, and origin is the logical point at the image's top-left. Each drawing call
 * clips to the clip or the bounds, converts to device rows through Row and writes 32-bit pixels
 * directly. Sprites come as SparsePicture, which keeps only the non-transparent premultiplied
 * pixels, indexed by row. The cached Blend also keeps, per sprite pixel, the last background seen
 * and the blended result, so a row over an unchanged background is only copied. SSE2 helpers, when
 * available, handle short rows four pixels at a time.
 */
#include "view/PixelCanvas.h"

#include "view/BlendCache.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Qt's diagonal cross-hatch, one bit per pixel of its 8 x 8 tile.
const std::array<std::uint8_t, 8>& HatchRows() {
    // Built once, on first use, by painting the pattern on white and reading back which pixels
    // turned dark; bit x of row y is set for a pattern pixel.
    static const std::array<std::uint8_t, 8> rows = [] {
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(Qt::white);
        {
            QPainter p(&tile);
            p.fillRect(tile.rect(), QBrush(Qt::black, Qt::DiagCrossPattern));
        }
        std::array<std::uint8_t, 8> bits{};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (qRed(tile.pixel(x, y)) < 128)
                    bits[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(1u << x);
        return bits;
    }();
    return rows;
}

inline QRgb Opaque(QRgb c) { return c | 0xff000000u; }

// Each 8-bit channel of c times k / 255, rounded.
inline QRgb ScaleChannels(QRgb c, std::uint32_t k) {
    // Red and blue sit 16 bits apart, so one multiply scales both, and each product fits in its
    // own 16 bits.
    std::uint32_t rb = (c & 0x00ff00ffu) * k;
    // Adding x >> 8 and 128, then shifting by 8, divides by 255 with rounding: channel 200 with k
    // = 128 gives 25600 + 100 + 128 = 25828, shifted to 100, since 200 * 128 / 255 ≈ 100.4.
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((c >> 8) & 0x00ff00ffu) * k;
    // Alpha and green are shifted down for the multiply; masking with 0xff00ff00 rather than
    // shifting back leaves the results in place.
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return ag | rb;
}

// The pixels of one row of a picture whose left edge is at dest, from column left to right.
inline void BlendRow(QRgb* dest, const SparsePicture::Pixel* p, const SparsePicture::Pixel* end, int left,
                     int right) {
    for (; p != end; ++p) {
        // left and right are inclusive picture columns.
        if (p->x < left || p->x > right)
            continue;
        QRgb& out = dest[p->x];
        // Premultiplied source over destination: keep is 255 minus alpha, so keep 0 means the
        // sprite pixel covers the destination fully.
        out = Opaque(p->keep == 0 ? p->colour : p->colour + ScaleChannels(out, p->keep));
    }
}

// The rows the blend cache compares and copies are a picture's width (10 or 20 pixels): a
// library call for each costs more than the pixels, and a frame makes more than a million. From 4
// pixels on, the last 4 are taken at once, overlapping those before, instead of one by one.
inline bool SameRow(const QRgb* a, const QRgb* b, int n) {
#if defined(__SSE2__)
    if (n >= 4) {
        const auto differ4 = [a, b](int i) {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        };
        // The last four are taken first; for n = 10 the loop then takes pixels 0-3 and 4-7, and
        // the overlap with 6-9 does no harm in a comparison.
        __m128i differ = differ4(n - 4);
        for (int i = 0; i + 4 < n; i += 4)
            differ = _mm_or_si128(differ, differ4(i));
        // The rows are equal only when every 32-bit lane of the OR is zero.
        return _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xffff;
    }
#endif
    QRgb differ = 0;
    for (int i = 0; i < n; ++i)
        differ |= a[i] ^ b[i];
    return differ == 0;
}

// GCC at -O2 writes a plain loop a pixel at a time: four at a time here.
inline void FillPixels(QRgb* dst, QRgb colour, int n) {
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
        for (int i = 0; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
        // The final store overlaps earlier ones with the same colour, so no pixel-by-pixel tail is
        // needed.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), c);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        dst[i] = colour;
}

inline void CopyShortRow(QRgb* dst, const QRgb* src, int n) {
#if defined(__SSE2__)
    if (n >= 4) {
        // The last four source pixels are read before any store.
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 4));
        for (int i = 0; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), last);
        return;
    }
#endif
    for (int i = 0; i < n; ++i)
        dst[i] = src[i];
}

} // namespace

// A scale below 1 is raised to 1; bounds is the image's extent in logical units, rounded down, and
// the clip starts as all of it.
CPixelCanvas::CPixelCanvas(QImage& image, QPoint origin, int scale)
    : m_image(image), m_bits(image.bits()), m_stride(image.bytesPerLine()), m_origin(origin),
      m_scale(std::max(1, scale)),
      m_bounds(origin, QSize(image.width() / m_scale, image.height() / m_scale)), m_clip(m_bounds) {}

QRect CPixelCanvas::Device(const QRect& r) const {
    const QRect v = r & m_clip;
    if (v.isEmpty())
        return {};
    // With origin (10, 20) and scale 2, the logical rect (12, 20, 3, 1) becomes the device rect
    // (4, 0, 6, 2).
    return QRect((v.x() - m_origin.x()) * m_scale, (v.y() - m_origin.y()) * m_scale,
                 v.width() * m_scale, v.height() * m_scale);
}

void CPixelCanvas::Fill(int x, int y, int w, int h, QRgb colour) {
    // The hot path of every picture: clipped by hand, without rectangle objects.
    const int left = std::max(x, m_clip.left());
    const int top = std::max(y, m_clip.top());
    // Right and bottom are exclusive here, one past QRect's inclusive edges.
    const int right = std::min(x + w, m_clip.right() + 1);
    const int bottom = std::min(y + h, m_clip.bottom() + 1);
    if (left >= right || top >= bottom)
        return;
    const int s = m_scale;
    const int dx = (left - m_origin.x()) * s;
    const int width = (right - left) * s;
    // Every filled pixel gets full alpha, whatever colour is passed in.
    const QRgb c = Opaque(colour);
    const int rowEnd = (bottom - m_origin.y()) * s;
    for (int row = (top - m_origin.y()) * s; row < rowEnd; ++row)
        FillPixels(Row(row) + dx, c, width);
}

void CPixelCanvas::FillHatch(int x, int y, int w, int h, QRgb fill, QRgb line) {
    const QRect d = Device(QRect(x, y, w, h));
    if (d.isEmpty())
        return;
    const auto& rows = HatchRows();
    const QRgb f = Opaque(fill);
    const QRgb l = Opaque(line);
    // Device pixel (0, 0) of the image is device pixel origin * scale of the whole picture.
    const int ox = m_origin.x() * m_scale;
    const int oy = m_origin.y() * m_scale;
    for (int row = d.top(); row <= d.bottom(); ++row) {
        // Anchoring the pattern to the whole picture makes canvases with different origins
        // continue one hatch; bit (col + ox) & 7 picks line or fill.
        const unsigned bits = rows[static_cast<std::size_t>((row + oy) & 7)];
        QRgb* p = Row(row);
        for (int col = d.left(); col <= d.right(); ++col)
            p[col] = (bits >> ((col + ox) & 7)) & 1u ? l : f;
    }
}

SparsePicture SparsePicture::From(const QImage& image) {
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    SparsePicture picture;
    picture.width = premultiplied.width();
    picture.height = premultiplied.height();
    for (int y = 0; y < picture.height; ++y) {
        // rows holds one start index per picture row plus a closing one, so row y's pixels are
        // [rows[y], rows[y + 1]).
        picture.rows.push_back(static_cast<std::uint32_t>(picture.pixels.size()));
        const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        // Fully transparent pixels are dropped; each kept pixel stores its premultiplied colour
        // and keep = 255 - alpha.
        for (int x = 0; x < picture.width; ++x)
            if (qAlpha(row[x]) != 0)
                picture.pixels.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), row[x],
                                          255u - static_cast<std::uint32_t>(qAlpha(row[x]))});
    }
    picture.rows.push_back(static_cast<std::uint32_t>(picture.pixels.size()));
    return picture;
}

void CPixelCanvas::Blend(const SparsePicture& picture, int x, int y) {
    const int s = m_scale;
    // The size is rounded up to whole logical units so a partial last unit is still clipped with
    // the rest: width 10 at scale 4 is 3 units.
    const QRect logical(x, y, (picture.width + s - 1) / s, (picture.height + s - 1) / s);
    const QRect d = Device(logical);
    if (d.isEmpty())
        return;
    const int px0 = (x - m_origin.x()) * s;
    const int py0 = (y - m_origin.y()) * s;
    // left and right become picture columns; bottom is cut to the picture's last row, because the
    // rounded-up rectangle can reach past it.
    const int left = d.left() - px0;
    const int right = d.right() - px0;
    const int bottom = std::min(d.bottom() - py0, picture.height - 1);
    for (int row = d.top() - py0; row <= bottom; ++row) {
        QRgb* dest = Row(row + py0) + px0;
        const SparsePicture::Pixel* p = picture.pixels.data() + picture.rows[static_cast<std::size_t>(row)];
        const SparsePicture::Pixel* end = picture.pixels.data() + picture.rows[static_cast<std::size_t>(row) + 1];
        BlendRow(dest, p, end, left, right);
    }
}

// Row by row, from the first to the last visible pixel of the row: where every pixel there is
// the one the cache last saw at its place, a copy of the results; else a blend of those that
// differ, remembered.
void CPixelCanvas::Blend(CBlendCache& cache, int x, int y) {
    const SparsePicture& picture = cache.Picture();
    const int s = m_scale;
    const int px0 = (x - m_origin.x()) * s;
    const int py0 = (y - m_origin.y()) * s;
    // The picture's device pixels within the clip, clipped by hand: a frame blends a hundred
    // thousand pictures.
    const int left = std::max(px0, (m_clip.left() - m_origin.x()) * s);
    const int right = std::min(px0 + picture.width, (m_clip.right() + 1 - m_origin.x()) * s) - 1;
    const int top = std::max(py0, (m_clip.top() - m_origin.y()) * s);
    const int bottom = std::min(py0 + picture.height, (m_clip.bottom() + 1 - m_origin.y()) * s) - 1;
    if (left > right || top > bottom)
        return;
    const QRgb* colours = cache.Colours();
    const std::uint8_t* keeps = cache.Keeps();
    const CBlendCache::Span* spans = cache.Spans();
    QRgb* seen = cache.Under();
    QRgb* results = cache.Result();
    for (int row = top; row <= bottom; ++row) {
        const auto r = static_cast<std::size_t>(row - py0);
        // Each row is limited to the picture's first and last visible pixel, then to the clip.
        const int x0 = std::max(px0 + spans[r].first, left);
        const int x1 = std::min(px0 + spans[r].last, right);
        if (x0 > x1)
            continue;
        const int n = x1 - x0 + 1;
        QRgb* dest = Row(row) + x0;
        // k indexes the cache's per-pixel arrays, which are laid out at the picture's width.
        const std::ptrdiff_t k = static_cast<std::ptrdiff_t>(r) * picture.width + (x0 - px0);
        // When the whole run of background matches what was seen, the stored results still hold,
        // and only the copy below runs.
        if (!SameRow(dest, seen + k, n)) {
            for (std::ptrdiff_t i = k; i < k + n; ++i) {
                const QRgb v = dest[i - k];
                if (v == seen[i])
                    continue;
                const std::uint32_t keep = keeps[i];
                seen[i] = v;
                // keep 255 is a fully transparent pixel and shows the background; keep 0 covers it
                // fully.
                results[i] = keep == 255 ? v : Opaque(keep == 0 ? colours[i] : colours[i] + ScaleChannels(v, keep));
            }
        }
        CopyShortRow(dest, results + k, n);
    }
}

void CPixelCanvas::CopyFrom(const QImage& source, const QRect& r) {
    // Each pixel is copied from the same device position in source, within both the clip and
    // source's rectangle.
    const QRect d = Device(r) & source.rect();
    if (d.isEmpty())
        return;
    const auto bytes = static_cast<std::size_t>(d.width()) * sizeof(QRgb);
    for (int row = d.top(); row <= d.bottom(); ++row)
        std::memcpy(Row(row) + d.left(), reinterpret_cast<const QRgb*>(source.constScanLine(row)) + d.left(),
                    bytes);
}

QImage CPixelCanvas::Save(const QRect& r) const {
    const QRect v = r & m_bounds;
    // r is clipped to the canvas bounds, then saved as its device pixels.
    return m_image.copy(QRect((v.x() - m_origin.x()) * m_scale, (v.y() - m_origin.y()) * m_scale,
                              v.width() * m_scale, v.height() * m_scale));
}

void CPixelCanvas::Restore(const QImage& saved, const QRect& r) {
    const QRect v = r & m_bounds;
    const int x0 = (v.x() - m_origin.x()) * m_scale;
    const int y0 = (v.y() - m_origin.y()) * m_scale;
    // Width and height are limited by both the saved image and the image's right and bottom edges.
    const int w = std::min(saved.width(), m_image.width() - x0);
    const int h = std::min(saved.height(), m_image.height() - y0);
    if (v.isEmpty() || w <= 0 || h <= 0)
        return;
    for (int row = 0; row < h; ++row)
        std::memcpy(Row(y0 + row) + x0, saved.constScanLine(row), static_cast<std::size_t>(w) * sizeof(QRgb));
}
