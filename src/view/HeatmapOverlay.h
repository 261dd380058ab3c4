#pragma once

#include "sim/TrafficSnapshot.h"
#include "view/SimFrame.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRegion>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CSimulation;
class QPainter;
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
    // The part of the window pixels `window` that Tint() would tint with `traffic`'s values:
    // the road units with a value in the copy, y-x banded. Only these pixels change when the
    // values do; empty where nothing is tinted.
    QRegion TintedArea(const FrameGeometry& geometry, const CSimulation& graph, const TrafficSnapshot& traffic,
                       const QRect& window) const;
    // The legend shows `count` steps since counting started where one is given, else the
    // copy's own count.
    void PaintLegendOver(QPainter& painter, const QRegion& region, const QFontMetrics& metrics,
                         std::optional<std::int64_t> count = {});
    // Where the legend goes in the window (window pixels, its outline included), drawn with the
    // font `metrics`, showing `count` (else the copy's count); empty when the copy holds no
    // values to show.
    QRect LegendArea(const QFontMetrics& metrics, const FrameGeometry& geometry, const TrafficSnapshot& traffic,
                     std::optional<std::int64_t> count = {}) const;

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
    static QRect CopiedUnits(const FrameGeometry& g, const CSimulation& graph, const CounterCopy& values,
                             const QRect& r);
    QRect LegendBox(const QFontMetrics& fm, const FrameGeometry& geometry, std::int64_t elapsed) const;
    // The legend laid out with `fm`, the painter's font's metrics (or equal ones).
    void PaintLegend(QPainter& painter, const QFontMetrics& fm, const FrameGeometry& geometry, std::int64_t elapsed);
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
    // it, to draw it): it is worked out again only when its count, measure or window or the font
    // changes. Where the legend lies is worked out with the window's metrics, and it is drawn
    // with its painter's, a new object at each paint: what was found is kept for each of the
    // last two metrics, so that drawing the legend does not have the window's measured again.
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
    struct BoxKey {
        std::int64_t count = -1;
        HeatmapMeasure measure = HeatmapMeasure::None;
        QSize window;
        friend bool operator==(const BoxKey&, const BoxKey&) = default;
    };
    struct LegendBoxes {
        BoxKey key;
        QRect box;
    };
    mutable PerMetrics<LegendBoxes> m_boxes;
    // The whole legend as one premultiplied image (its outline included, at the device pixel
    // ratio), drawn over the window in one blend: painted with the painter, the translucent box
    // and its texts cost several times that at every tick the legend is drawn. Made again when
    // what it shows or how changes: its unchanging parts (box, title, scale) are kept apart, so
    // that a new step count only has its own line drawn again.
    struct LegendImage {
        QImage fixed;
        QImage image; // the fixed parts with the step count
        QString title;
        QString top;
        std::int64_t count = -1; // the step count `image` shows
        QFont font;
        int dpi = 0;
        qreal ratio = 0;
        QSize box;
    };
    LegendImage m_legend;
    // Passages have no natural top: the largest rate in the network, as the copy found it.
    double m_top = 1;
};
