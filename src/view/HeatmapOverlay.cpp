/*
 * Colours road units by their counter level on the viridis scale and draws a legend with the
 * measure, the scale's ends and the step count. Every path first goes through HasValues, directly
 * or through Prepare, which requires the picture copy to hold the chosen measure's counters. Paint
 * scales up an image with one pixel per unit. BeginTint instead stores the geometry, simulation
 * and copy, and the Tint, TintRow and PaintLegendOver calls that follow blend straight into a band
 * of the picture. Tint groups each unit row into runs of device pixels and blends them with SSE2
 * or, where built in and supported, AVX2. The legend's box is cached per font metrics and its
 * pixels per font, resolution and text, so a new step count redraws only one line.
 */
#include "view/HeatmapOverlay.h"

#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"
#include "view/BandedRegion.h"
#include "view/SimFrame.h"
#include "view/TintBlend.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Viridis at 9 stops (matplotlib's table), linearly interpolated between them.
constexpr std::array<std::array<int, 3>, 9> ViridisStops{{{68, 1, 84},
                                                          {71, 44, 122},
                                                          {59, 81, 139},
                                                          {44, 113, 142},
                                                          {33, 144, 141},
                                                          {39, 173, 129},
                                                          {92, 200, 99},
                                                          {170, 220, 50},
                                                          {253, 231, 37}}};

// The legend's bottom line, with the step count put in for %1.
QString SinceText(std::int64_t elapsed) {
    return QCoreApplication::translate("CHeatmapOverlay", "depuis %1 pas").arg(elapsed);
}

// The tint over a run of pixels, four at a time where the processor allows.
void BlendSpan(QRgb* line, int count, QRgb tint) {
    // This index is shared by the vector loop and the scalar tail. After the SSE2 loop it is the
    // first of the last count % 4 pixels: count 11 leaves pixels 8, 9 and 10 for the tail. Without
    // SSE2 the tail does them all.
    int x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int>(tint));
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                         TintBlend::OverOrKeep4(colour, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x))));
#endif
    for (; x < count; ++x)
        line[x] = TintBlend::OverOrKeep(tint, line[x]);
}

// Each run's tint over the rows [top, bottom] of a band: the runs lie on every row alike.
template <class Runs>
void BlendRuns(uchar* bits, qsizetype bytesPerLine, int top, int bottom, const Runs& runs) {
    // Runs hold device columns, so one list serves every device row of the unit row.
    for (int dy = top; dy <= bottom; ++dy) {
        auto* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(dy) * bytesPerLine);
        for (const auto& run : runs)
            BlendSpan(line + run.first, run.count, run.tint);
    }
}

#if defined(TRAFILANE_TINT_AVX2)
// Lanes [8 - n, 16 - n) of this table keep the first n lanes of eight.
constexpr std::array<std::int32_t, 16> FirstLanes = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// The same eight pixels at a time (a unit is eight pixels wide at cell size 16). A run's last
// pixels, short of eight, are blended eight at a time too where the row goes on past them,
// with no tint (which keeps the pixel as it is) on the lanes past the run: a run is often a
// few pixels of a changed block, and pixel by pixel they would cost more than the rest.
template <class Runs>
__attribute__((target("avx2"))) void BlendRunsAvx2(uchar* bits, qsizetype bytesPerLine, int width, int top, int bottom,
                                                   const Runs& runs) {
    for (int dy = top; dy <= bottom; ++dy) {
        auto* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(dy) * bytesPerLine);
        for (const auto& run : runs) {
            QRgb* p = line + run.first;
            const int count = run.count;
            const __m256i colour = _mm256_set1_epi32(static_cast<int>(run.tint));
            int x = 0;
            for (; x + 8 <= count; x += 8)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x),
                                    TintBlend::OverOrKeep8(colour, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x))));
            // A run whose length is a multiple of eight is finished here.
            if (x == count)
                continue;
            // Eight lanes from p + x would reach past the row's last pixel, so this tail goes
            // pixel by pixel instead.
            if (run.first + x + 8 > width) {
                BlendSpan(p + x, count - x, run.tint);
                continue;
            }
            // For a tail of 3 the load starts at entry 5, giving all-ones in lanes 0 to 2 and zero
            // in lanes 3 to 7, so only the run's three pixels get the colour.
            const __m256i lanes =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(FirstLanes.data() + 8 - (count - x)));
            // Zeroed lanes carry no tint, so the pixels after the run that share this store are
            // written back as they were.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + x),
                                TintBlend::OverOrKeep8(_mm256_and_si256(colour, lanes),
                                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + x))));
        }
    }
}
#endif

// A unit's stretch of a row is a few pixels: four at a time rather than a library fill.
inline void FillPixels(QRgb* row, int first, int end, QRgb colour) {
    // Callers pass first == end for an empty stretch, which writes nothing.
    int x = first;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    for (; x + 4 <= end; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), c);
#endif
    for (; x < end; ++x)
        row[x] = colour;
}

} // namespace

QRgb CHeatmapOverlay::Viridis(double t) {
    // Non-finite t counts as 0; t is clamped, then stretched over the 8 gaps between stops, so t =
    // 0.5 gives 4.0, stop 4 exactly.
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * (ViridisStops.size() - 1);
    // i is capped at 7 so that i + 1 is still a stop: t = 1 gives 8.0, i = 7 and f = 1, the last
    // stop's colour.
    const auto i = std::min(static_cast<std::size_t>(t), ViridisStops.size() - 2);
    const double f = t - static_cast<double>(i);
    const auto mix = [&](std::size_t c) {
        // Each channel mixes the two stops by f and rounds to the nearest integer.
        return static_cast<int>(std::lround(ViridisStops[i][c] * (1 - f) + ViridisStops[i + 1][c] * f));
    };
    return qRgb(mix(0), mix(1), mix(2));
}

QString CHeatmapOverlay::MeasureName(HeatmapMeasure measure) {
    switch (measure) {
    case HeatmapMeasure::Occupancy:
        return QCoreApplication::translate("CHeatmapOverlay", "Occupation");
    case HeatmapMeasure::Stopped:
        return QCoreApplication::translate("CHeatmapOverlay", "Temps d'arrêt");
    case HeatmapMeasure::Passages:
        return QCoreApplication::translate("CHeatmapOverlay", "Passages par pas");
    // None has no name and gets an empty string.
    case HeatmapMeasure::None: break;
    }
    return {};
}

const std::array<QRgb, 256>& CHeatmapOverlay::Tints() {
    // Premultiplied tint of 256 steps of the scale, worked out once.
    static const std::array<QRgb, 256> tints = [] {
        std::array<QRgb, 256> t{};
        for (std::size_t k = 0; k < t.size(); ++k) {
            const QRgb c = Viridis(static_cast<double>(k) / 255.0);
            // Premultiplied with TintBlend::Alpha: the form TintBlend blends, and the form Paint's
            // ARGB32_Premultiplied image stores.
            t[k] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), TintBlend::Alpha));
        }
        return t;
    }();
    return tints;
}

UnitCounterField CHeatmapOverlay::FieldOf(HeatmapMeasure measure) {
    // None has no counter of its own and falls through to Passages.
    return measure == HeatmapMeasure::Occupancy ? UnitCounterField::Occupied
           : measure == HeatmapMeasure::Stopped ? UnitCounterField::Stopped
                                                : UnitCounterField::Passages;
}

bool CHeatmapOverlay::HasValues(const TrafficSnapshot& traffic) const {
    // A copy taken for another counter is not shown, because its levels belong to that counter.
    return IsOn() && traffic.counter.taken && traffic.counter.which == FieldOf(m_measure);
}

bool CHeatmapOverlay::Prepare(const TrafficSnapshot& traffic, std::int64_t& elapsed) {
    if (!HasValues(traffic))
        return false;
    elapsed = traffic.counter.elapsed;
    // m_top follows the copy's top on each successful call, so the legend's upper label for
    // Passages matches the levels being drawn.
    m_top = traffic.counter.top;
    return true;
}

void CHeatmapOverlay::Paint(QPainter& painter, const FrameGeometry& g, const CSimulation& graph,
                            const TrafficSnapshot& traffic, bool legend) {
    std::int64_t elapsed = 0;
    if (!Prepare(traffic, elapsed))
        return;
    const CounterCopy& values = traffic.counter;
    // A unit size below 1 is taken as 1, so the divisions below never divide by zero.
    const int u = std::max(1, g.unitSize);
    const QRect visible = g.VisiblePicture();
    if (visible.isEmpty())
        return;
    // Visible picture pixels become unit columns and rows, cut to the simulation's extent: u = 8
    // and pixels 20 to 99 give units 2 to 12.
    const int x0 = visible.left() / u;
    const int y0 = visible.top() / u;
    const int x1 = std::min(graph.UnitWidth() - 1, visible.right() / u);
    const int y1 = std::min(graph.UnitHeight() - 1, visible.bottom() / u);
    // Empty when the visible picture lies past the last unit.
    if (x1 < x0 || y1 < y0)
        return;
    const QSize size(x1 - x0 + 1, y1 - y0 + 1);
    // The image is reallocated only when the number of visible units changes; every pixel is
    // rewritten below, so old contents never show.
    if (m_units.size() != size)
        m_units = QImage(size, QImage::Format_ARGB32_Premultiplied);
    const std::array<QRgb, 256>& tint = Tints();
    for (int y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(m_units.scanLine(y - y0));
        for (int x = x0; x <= x1; ++x) {
            const std::uint16_t level = values.Level(x, y);
            // Units without a road are transparent so the traffic shows through; the others take
            // the premultiplied tint of their level.
            row[x - x0] = level == CounterCopy::NoRoad ? 0 : tint[level];
        }
    }
    // Each image pixel becomes a u by u square, moved from picture to window coordinates by the
    // origin.
    const QRectF target(x0 * u - g.origin.x(), y0 * u - g.origin.y(), size.width() * u,
                        size.height() * u);
    painter.save();
    // Without smoothing, scaling keeps each unit a flat square instead of blurring it into its
    // neighbours.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, m_units);
    painter.restore();
    if (legend)
        PaintLegend(painter, painter.fontMetrics(), g, elapsed);
}

bool CHeatmapOverlay::BeginTint(const FrameGeometry& g, const CSimulation& graph, const TrafficSnapshot& traffic) {
    // Reset first, so a failed Prepare leaves graph null and Tint, TintRow and PaintLegendOver
    // return at once.
    m_tint = {};
    if (!Prepare(traffic, m_tint.elapsed))
        return false;
    m_tint.geometry = g;
    m_tint.graph = &graph;
    m_tint.values = &traffic.counter;
    // A default key has valid false while TintRow's keys have it true, so the first TintRow after
    // this lays its row out afresh.
    m_rowKey = {};
    return true;
}

QRect CHeatmapOverlay::CopiedUnits(const QRect& r) const {
    return CopiedUnits(m_tint.geometry, *m_tint.graph, *m_tint.values, r);
}

QRect CHeatmapOverlay::CopiedUnits(const FrameGeometry& g, const CSimulation& graph, const CounterCopy& values,
                                   const QRect& r) {
    const int u = std::max(1, g.unitSize);
    // The copy covers units [x0, x1) by [y0, y1); the result is the overlap of that, the
    // simulation's units and the units under r. With u = 8, r.left() 20 and x0 5, the first column
    // is 5. When nothing overlaps the QRect is empty.
    return {QPoint(std::max(values.x0, r.left() / u), std::max(values.y0, r.top() / u)),
            QPoint(std::min({graph.UnitWidth() - 1, values.x1 - 1, r.right() / u}),
                   std::min({graph.UnitHeight() - 1, values.y1 - 1, r.bottom() / u}))};
}

QRegion CHeatmapOverlay::TintedArea(const FrameGeometry& g, const CSimulation& graph, const TrafficSnapshot& traffic,
                                    const QRect& window) const {
    if (!HasValues(traffic))
        return {};
    const CounterCopy& values = traffic.counter;
    const int u = std::max(1, g.unitSize);
    // As Tint() finds them: view pixels within the picture, then the units they fall in.
    const QRect r = window.translated(g.origin) & g.VisiblePicture();
    if (r.isEmpty())
        return {};
    const QRect units = CopiedUnits(g, graph, values, r);
    if (units.isEmpty())
        return {};
    // Levels are stored row by row across the copy's width of x1 - x0 units.
    const auto stride = static_cast<std::size_t>(values.x1 - values.x0);
    CBandedRegion region;
    for (int uy = units.top(); uy <= units.bottom(); ++uy) {
        // The unit row's pixels, cut to r's rows.
        const int top = std::max(r.top(), uy * u);
        const int bottom = std::min(r.bottom(), uy * u + u - 1);
        const std::uint16_t* levels = values.levels.data() + static_cast<std::size_t>(uy - values.y0) * stride;
        region.BeginRow();
        for (int ux = units.left(); ux <= units.right(); ++ux) {
            if (levels[ux - values.x0] == CounterCopy::NoRoad)
                continue;
            const int first = ux;
            // Consecutive road units are taken together, so each stretch becomes one rectangle
            // rather than one per unit.
            while (ux < units.right() && levels[ux + 1 - values.x0] != CounterCopy::NoRoad)
                ++ux;
            const int left = std::max(r.left(), first * u);
            const int right = std::min(r.right(), ux * u + u - 1);
            // Back from view pixels to window pixels by subtracting the origin.
            region.Add(QRect(QPoint(left, top) - g.origin, QPoint(right, bottom) - g.origin));
        }
        region.EndRow();
    }
    return region.Region();
}

const QRgb* CHeatmapOverlay::TintRow(int y, int left, int width) {
    if (m_tint.graph == nullptr)
        return nullptr;
    const FrameGeometry& g = m_tint.geometry;
    const CounterCopy& values = *m_tint.values;
    const int u = std::max(1, g.unitSize);
    const int s = std::max(1, g.scale);
    // As Tint() reads them for the one row: the view pixels within the picture, and their units.
    const QRect r = QRect(left, y, width, 1).translated(g.origin) & g.VisiblePicture();
    if (r.isEmpty())
        return nullptr;
    const QRect units = CopiedUnits(r);
    if (units.isEmpty())
        return nullptr;
    // A single pixel row falls in one unit row.
    const int uy = units.top();
    const RowKey key{true, uy, left, width};
    // The same unit row and columns give the same pixels, so the last layout is returned as it is.
    if (key == m_rowKey)
        return m_rowTinted ? m_row.data() : nullptr;
    m_rowKey = key;
    m_rowTinted = false;
    // One colour per device pixel: window columns times the scale.
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(s);
    m_row.resize(pixels);
    const int ux0 = units.left();
    const int ux1 = units.right();
    const std::array<QRgb, 256>& tint = Tints();
    const std::uint16_t* levels =
        values.levels.data() + static_cast<std::size_t>(uy - values.y0) * static_cast<std::size_t>(values.x1 - values.x0);
    const int from = g.origin.x() + left; // the view pixel at the row's first device pixel
    // Each pixel written once: the units' tints left to right, 0 in between and around them.
    QRgb* const row = m_row.data();
    int done = 0;
    for (int ux = ux0; ux <= ux1; ++ux) {
        const std::uint16_t level = levels[ux - values.x0];
        if (level == CounterCopy::NoRoad)
            continue;
        // Offsets in m_row: with s = 2, from = 100 and a unit covering view pixels 104 to 111,
        // first is 8 and end is 24.
        const int first = (std::max(r.left(), ux * u) - from) * s;
        const int end = (std::min(r.right(), ux * u + u - 1) + 1 - from) * s;
        // Zeroes the gap left by roadless units skipped before this one.
        FillPixels(row, done, first, 0);
        FillPixels(row, first, end, tint[level]);
        done = end;
        m_rowTinted = true;
    }
    // Zeroes the pixels after the last tinted unit, up to the row's end.
    FillPixels(row, done, static_cast<int>(pixels), 0);
    // A row with no road unit returns null, so the caller can skip blending it.
    return m_rowTinted ? row : nullptr;
}

void CHeatmapOverlay::Tint(QImage& target, QPoint offset, const QRect& window) {
    if (m_tint.graph == nullptr)
        return;
    const FrameGeometry& g = m_tint.geometry;
    const CounterCopy& values = *m_tint.values;
    const std::array<QRgb, 256>& tint = Tints();
    const int u = std::max(1, g.unitSize);
    const int s = std::max(1, g.scale);
    // View pixels of the picture within the rectangle, then the units they fall in.
    const QRect r = window.translated(g.origin) & g.VisiblePicture();
    if (r.isEmpty())
        return;
    // Units outside the copy's rectangle have no value: they stay untinted.
    const QRect units = CopiedUnits(r);
    if (units.isEmpty())
        return;
    const int ux0 = units.left();
    const int ux1 = units.right();
    const int uy0 = units.top();
    const int uy1 = units.bottom();
    const QRect device(0, 0, target.width(), target.height());
    // left and right bound every run to r's device columns and to the image, so no run extends
    // outside the target's width.
    const int left = std::max(0, (r.left() - g.origin.x()) * s + offset.x());
    const int right = std::min(device.right(), (r.right() + 1 - g.origin.x()) * s + offset.x() - 1);
    const auto stride = static_cast<std::size_t>(values.x1 - values.x0);
    uchar* const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
#if defined(TRAFILANE_TINT_AVX2)
    // AVX2 support is checked once per call at run time; BlendRunsAvx2 is compiled for that target
    // whatever the build's default.
    const bool wide = TintBlend::HasAvx2();
#endif
    for (int uy = uy0; uy <= uy1; ++uy) {
        // One run of device pixels per stretch of units of one colour: the same for each
        // device row.
        m_runs.clear();
        const std::uint16_t* levels =
            values.levels.data() + static_cast<std::size_t>(uy - values.y0) * stride;
        for (int ux = ux0; ux <= ux1; ++ux) {
            const std::uint16_t level = levels[ux - values.x0];
            if (level == CounterCopy::NoRoad)
                continue;
            // Device columns of unit ux: with u = 8, s = 2, origin and offset 0, ux = 3 covers
            // columns 48 to 63.
            const int first = std::max(left, (ux * u - g.origin.x()) * s + offset.x());
            const int last = std::min(right, ((ux + 1) * u - g.origin.x()) * s + offset.x() - 1);
            if (first > last)
                continue;
            const QRgb colour = tint[level];
            // Neighbouring units with the same tint merge into one run, so a uniform stretch is
            // blended as one span.
            if (!m_runs.empty() && m_runs.back().tint == colour && m_runs.back().first + m_runs.back().count == first)
                m_runs.back().count += last - first + 1;
            else
                m_runs.push_back({first, last - first + 1, colour});
        }
        if (m_runs.empty())
            continue;
        // The device rows of the unit row, cut to r and to the image's height.
        const int top = std::max(0, (std::max(r.top(), uy * u) - g.origin.y()) * s + offset.y());
        const int bottom = std::min(device.bottom(),
                                    (std::min(r.bottom(), uy * u + u - 1) + 1 - g.origin.y()) * s + offset.y() - 1);
#if defined(TRAFILANE_TINT_AVX2)
        if (wide) {
            BlendRunsAvx2(bits, bytesPerLine, target.width(), top, bottom, m_runs);
            continue;
        }
#endif
        BlendRuns(bits, bytesPerLine, top, bottom, m_runs);
    }
}

void CHeatmapOverlay::PaintLegendOver(QPainter& painter, const QRegion& region, const QFontMetrics& metrics,
                                      std::optional<std::int64_t> count) {
    if (m_tint.graph == nullptr)
        return;
    // The painter's metrics are new at each paint: asked here, they would have the box worked
    // out again at every paint, also where the legend is not drawn. The box's outline takes one
    // pixel more on the right and at the bottom.
    const std::int64_t shown = count.value_or(m_tint.elapsed);
    // Widened by one pixel to the right and below for the outline, so a region that meets only the
    // outline still draws the legend.
    if (region.intersects(LegendBox(metrics, m_tint.geometry, shown).adjusted(0, 0, 1, 1)))
        PaintLegend(painter, metrics, m_tint.geometry, shown);
}

QRect CHeatmapOverlay::LegendArea(const QFontMetrics& metrics, const FrameGeometry& g, const TrafficSnapshot& traffic,
                                  std::optional<std::int64_t> count) const {
    // Empty when the copy has no values for the measure, the same case in which Paint and
    // BeginTint draw nothing.
    return HasValues(traffic) ? LegendBox(metrics, g, count.value_or(traffic.counter.elapsed)).adjusted(0, 0, 1, 1)
                              : QRect();
}

QRect CHeatmapOverlay::LegendBox(const QFontMetrics& fm, const FrameGeometry& g, std::int64_t elapsed) const {
    const BoxKey key{elapsed, m_measure, g.size};
    // For returns the slot kept for these metrics, or a cleared one, whose key then fails to
    // match.
    auto [boxes, kept] = m_boxes.For(fm);
    if (kept && boxes.key == key)
        return boxes.box;
    const int line = fm.height();
    const int width =
        std::max({140, fm.horizontalAdvance(MeasureName(m_measure)), fm.horizontalAdvance(SinceText(elapsed))}) + 16;
    const int height = 3 * line + 24;
    boxes.key = key;
    // The box is 140 pixels or the longer text wide, plus 8 on each side, and three lines plus 24
    // tall, 10 pixels in from the bottom-right corner. With a 16-pixel line, short texts and an
    // 800 by 600 window it is 156 by 72 at (634, 518).
    boxes.box = QRect(g.size.width() - width - 10, g.size.height() - height - 10, width, height);
    return boxes.box;
}

namespace {
// The legend's lines, top to bottom: the measure's name, the scale bar, its end labels, then the
// step count under them.
QRect LegendBar(const QRect& box, const QFontMetrics& fm) {
    // The bar sits one line and 8 pixels below the box's top and spans the box less 8 on each
    // side, 10 pixels high.
    return {box.left() + 8, box.top() + 8 + fm.height(), box.width() - 16, 10};
}

int LegendLabelsBaseline(const QRect& box, const QFontMetrics& fm) {
    // Two pixels below the bar, plus the ascent, for the labels under it.
    return LegendBar(box, fm).bottom() + 2 + fm.ascent();
}
} // namespace

void CHeatmapOverlay::PaintLegendFixed(QPainter& painter, const QRect& box, const QFontMetrics& fm,
                                       const QString& top) const {
    painter.setPen(QColor(0, 0, 0, 120));
    painter.setBrush(QColor(255, 255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box.left() + 8, box.top() + 4 + fm.ascent(), MeasureName(m_measure));
    const QRect bar = LegendBar(box, fm);
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    // Nine colour stops at the same positions as the scale's stops, so the gradient blends between
    // them as Viridis does.
    for (int k = 0; k <= 8; ++k)
        gradient.setColorAt(k / 8.0, QColor(Viridis(k / 8.0)));
    painter.fillRect(bar, gradient);
    const int labels = LegendLabelsBaseline(box, fm);
    painter.drawText(bar.left(), labels, QStringLiteral("0"));
    // The top label ends at the bar's right edge.
    painter.drawText(bar.right() - fm.horizontalAdvance(top), labels, top);
}

void CHeatmapOverlay::PaintLegend(QPainter& painter, const QFontMetrics& fm, const FrameGeometry& g,
                                  std::int64_t elapsed) {
    painter.save();
    // For Passages the top is the largest rate, shown to 3 significant digits; the other measures
    // are shares and top out at a full share.
    const QString top = m_measure == HeatmapMeasure::Passages
                            ? QString::number(m_top, 'g', 3)
                            : QCoreApplication::translate("CHeatmapOverlay", "100 %");
    const QRect box = LegendBox(fm, g, elapsed);
    // The step count goes one line and 2 pixels below the scale's labels.
    const int sinceBaseline = LegendLabelsBaseline(box, fm) + fm.height() + 2;
    const QPaintDevice* device = painter.device();
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : 1.0;
    const int dpi = device != nullptr ? device->logicalDpiY() : 96;
    // Only whole-number ratios use the cached image; a ratio of 1.5 paints with the painter every
    // time.
    if (ratio != std::floor(ratio) || ratio < 1) {
        // The image would fall between device pixels.
        PaintLegendFixed(painter, box, fm, top);
        painter.setPen(Qt::black);
        painter.drawText(box.left() + 8, sinceBaseline, SinceText(elapsed));
    } else {
        const QString title = MeasureName(m_measure);
        LegendImage& cached = m_legend;
        const QSize area = box.size() + QSize(1, 1); // the outline's right and bottom
        // Any change to what the fixed parts show, or to how they are shown, rebuilds them; count
        // -1 then forces the step line to be drawn again.
        if (cached.fixed.isNull() || cached.title != title || cached.top != top || cached.font != painter.font() ||
            cached.dpi != dpi || cached.ratio != ratio || cached.box != box.size()) {
            cached.title = title;
            cached.top = top;
            cached.font = painter.font();
            cached.dpi = dpi;
            cached.ratio = ratio;
            cached.box = box.size();
            cached.count = -1;
            const auto scale = static_cast<int>(ratio);
            // The image has ratio times the logical pixels: at ratio 2, a 157 by 73 area takes 314
            // by 146 pixels.
            cached.fixed = QImage(area * scale, QImage::Format_ARGB32_Premultiplied);
            cached.fixed.setDevicePixelRatio(ratio);
            // The window's font at the window's resolution: the same metrics as `fm`.
            const int dotsPerMeter = qRound(dpi / 0.0254);
            // dpi divided by metres per inch: 96 dpi gives 3780.
            cached.fixed.setDotsPerMeterX(dotsPerMeter);
            cached.fixed.setDotsPerMeterY(dotsPerMeter);
            // Starts transparent, since a new QImage's pixels are not initialised.
            cached.fixed.fill(Qt::transparent);
            QPainter p(&cached.fixed);
            p.setFont(cached.font);
            // Painted at the image's origin, because the image is later drawn at the box's
            // top-left.
            PaintLegendFixed(p, QRect(QPoint(0, 0), box.size()), fm, top);
        }
        // Only the step line changes from tick to tick: the fixed parts are copied and the line is
        // drawn on the copy.
        if (cached.count != elapsed) {
            cached.count = elapsed;
            cached.image = cached.fixed.copy();
            QPainter p(&cached.image);
            p.setFont(cached.font);
            p.setPen(Qt::black);
            // The baseline is moved into the image's coordinates by subtracting the box's top.
            p.drawText(8, sinceBaseline - box.top(), SinceText(elapsed));
        }
        painter.drawImage(box.topLeft(), cached.image);
    }
    painter.restore();
}
