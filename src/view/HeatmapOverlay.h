#pragma once

#include "sim/TrafficSnapshot.h"
#include "view/SimFrame.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CSimulation;
class QPainter;
class QRegion;
struct CounterCopy;
struct TrafficSnapshot;

// What the heatmap of a running simulation shows for each road unit, from the per-unit counters
// since counting started.
// In the order of the commands that choose them.
enum class HeatmapMeasure {
    None,
    Occupancy, // share of the steps that began with a car on the unit
    Stopped,   // share of the steps in which a car stood still there
    Passages,  // cars that left the unit, per step
};

// Tints the road units of a running simulation by their value on the viridis scale, over the
// traffic, with a small legend. The values come from the run's picture copy (never from the
// simulation a worker may be stepping), which holds each unit's step on the scale for a
// rectangle of units around the window (CountersWanted gives it); units outside it are left
// untinted. Only the units under the pixels drawn are read, so the cost follows the window,
// not the circuit: blended into the window's picture band by band as it is put together where
// its pixels can be written directly, else one pixel per unit into a small image scaled up by
// the painter.
class CHeatmapOverlay {
public:
    void SetMeasure(HeatmapMeasure measure) { m_measure = measure; }
    HeatmapMeasure Measure() const { return m_measure; }
    bool IsOn() const { return m_measure != HeatmapMeasure::None; }

    // Draws over the window's picture (window coordinates, as the frame is blitted); `legend`
    // false leaves the legend out (a picture drawn band by band).
    void Paint(QPainter& painter, const FrameGeometry& geometry, const CSimulation& graph,
               const TrafficSnapshot& traffic, bool legend = true);
    // The same tint blended straight into the window's picture, for a picture put together band
    // by band: BeginTint reads where and what to draw (false: nothing); Tint blends the
    // rectangle `window` (window pixels) into `target` (RGB32 or premultiplied ARGB32, opaque),
    // where the window's top-left pixel is the device pixel `offset`, with the pixels Paint
    // would give; PaintLegendOver draws the legend if `region` meets it, its place worked out
    // with the window's font `metrics` (those LegendArea was given). The simulation and
    // traffic must outlive the calls that follow BeginTint.
    bool BeginTint(const FrameGeometry& geometry, const CSimulation& graph, const TrafficSnapshot& traffic);
    void Tint(QImage& target, QPoint offset, const QRect& window);
    // For a row written straight to the window after BeginTint: the tint of window row `y`
    // across the window columns [left, left + width), one premultiplied colour (of opacity
    // TintBlend::Alpha) per device pixel and 0 where none, or null where nothing there is
    // tinted; blended with TintBlend it gives Tint()'s pixels. The row is kept for the next
    // call with the same row of units and columns.
    const QRgb* TintRow(int y, int left, int width);
    void PaintLegendOver(QPainter& painter, const QRegion& region, const QFontMetrics& metrics);
    // Where the legend goes in the window (window pixels, its outline included), drawn with the
    // font `metrics`; empty when the copy holds no values to show.
    QRect LegendArea(const QFontMetrics& metrics, const FrameGeometry& geometry, const TrafficSnapshot& traffic) const;

    // The colour of t in [0, 1] on the viridis scale (perceptually uniform).
    static QRgb Viridis(double t);
    static QString MeasureName(HeatmapMeasure measure);
    // The value at which the scale tops out, for the legend.
    double ScaleTop() const { return m_top; }
    // The counter the measure reads.
    static UnitCounterField FieldOf(HeatmapMeasure measure);
    // The copy holds this measure's values (for some units at least).
    bool HasValues(const TrafficSnapshot& traffic) const;

private:
    // False when nothing is to be drawn.
    bool Prepare(const TrafficSnapshot& traffic, std::int64_t& elapsed);
    static const std::array<QRgb, 256>& Tints();
    // After BeginTint: the units (columns and rows) of view pixels `r` that have a value in the
    // copy; empty where none.
    QRect CopiedUnits(const QRect& r) const;
    QRect LegendBox(const QFontMetrics& fm, const FrameGeometry& geometry, std::int64_t elapsed) const;
    void PaintLegend(QPainter& painter, const FrameGeometry& geometry, std::int64_t elapsed);
    // The legend's parts that do not change from tick to tick (box, title, scale), with the box
    // at `box` (the painter's coordinates).
    void PaintLegendFixed(QPainter& painter, const QRect& box, const QFontMetrics& fm, const QString& top) const;

    HeatmapMeasure m_measure = HeatmapMeasure::None;
    // What BeginTint read, for the Tint calls that follow it.
    struct TintState {
        FrameGeometry geometry;
        const CSimulation* graph = nullptr;
        const CounterCopy* values = nullptr;
        std::int64_t elapsed = 0;
    };
    struct Run {
        int first;
        int count;
        QRgb tint;
    };
    TintState m_tint;
    std::vector<Run> m_runs; // reused
    // What TintRow laid out last: for which row of units and window columns, and whether any
    // of it is tinted.
    struct RowKey {
        bool valid = false;
        int unitRow = 0;
        int left = 0;
        int width = 0;
        friend bool operator==(const RowKey&, const RowKey&) = default;
    };
    RowKey m_rowKey;
    bool m_rowTinted = false;
    std::vector<QRgb> m_row;
    QImage m_units; // one pixel per visible unit, reused
    // The legend's box is asked for several times a tick (where it lies, whether a paint meets
    // it, to draw it): the width of each of its two lines is measured again only when its text
    // or the font changes. Where the legend lies is worked out with the window's metrics, and
    // it is drawn with its painter's, a new object at each paint: what was measured is kept for
    // each of the last two metrics, so that drawing the legend does not have the window's
    // measured again.
    template <class T>
    struct PerMetrics {
        struct Slot {
            std::optional<QFontMetrics> metrics;
            T value{};
        };
        std::array<Slot, 2> entries;
        std::size_t next = 0;
        // What was kept for `fm`, or a fresh value in place of the one used least recently
        // (the bool says whether it was kept).
        std::pair<T&, bool> For(const QFontMetrics& fm) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].metrics && *entries[i].metrics == fm) {
                    next = 1 - i;
                    return {entries[i].value, true};
                }
            Slot& slot = entries[next];
            next = 1 - next;
            slot.metrics = fm;
            slot.value = T{};
            return {slot.value, false};
        }
    };
    struct TextWidth {
        QString last;
        PerMetrics<int> widths;
        int Of(const QFontMetrics& fm, const QString& text);
    };
    mutable TextWidth m_titleWidth;
    // The step count's line changes at every tick, and its width, measured right after the step
    // has pushed the text machinery's data out of the caches, cost about a tenth of a
    // millisecond: it is measured for the next counts at once, while the machinery is at hand
    // (the counts go on by the stride they last went by).
    struct SinceWidths {
        std::vector<QString> texts;
        std::vector<int> widths;
        std::int64_t first = 0;
        std::int64_t stride = 1;
        std::int64_t last = 0; // the count last asked for
    };
    static constexpr int SinceAhead = 16;
    int SinceWidth(const QFontMetrics& fm, std::int64_t elapsed) const;
    mutable PerMetrics<SinceWidths> m_sinceWidths;
    // The legend's fixed parts as one premultiplied image (its outline included, at the device
    // pixel ratio), drawn over the window in one blend: painted with the painter, the translucent
    // box and its texts cost several times that at every tick the legend is drawn. Made again
    // when what it shows or how changes; the step count, new at every tick, is drawn over it.
    struct LegendImage {
        QImage image;
        QString title;
        QString top;
        QFont font;
        int dpi = 0;
        qreal ratio = 0;
        QSize box;
    };
    LegendImage m_legend;
    // Passages have no natural top: the largest rate in the network, as the copy found it.
    double m_top = 1;
};
