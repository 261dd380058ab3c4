#pragma once

#include <QImage>
#include <QRgb>
#include <QString>

#include <cstdint>

class CSimulation;
class QPainter;
struct FrameGeometry;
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
// simulation a worker may be stepping); the simulation only tells where its road units lie, which
// does not change while it runs. Only the visible units are read: one pixel per unit into a
// small image, scaled up by the painter, so the cost follows the window, not the circuit.
class CHeatmapOverlay {
public:
    void SetMeasure(HeatmapMeasure measure) { m_measure = measure; }
    HeatmapMeasure Measure() const { return m_measure; }
    bool IsOn() const { return m_measure != HeatmapMeasure::None; }

    // Draws over the window's picture (window coordinates, as the frame is blitted); `legend`
    // false leaves the legend out (a picture drawn band by band).
    void Paint(QPainter& painter, const FrameGeometry& geometry, const CSimulation& graph,
               const TrafficSnapshot& traffic, bool legend = true);

    // The colour of t in [0, 1] on the viridis scale (perceptually uniform).
    static QRgb Viridis(double t);
    static QString MeasureName(HeatmapMeasure measure);
    // The value at which the scale tops out, for the legend.
    double ScaleTop() const { return m_top; }

private:
    void FindTop(const TrafficSnapshot& traffic, std::int64_t elapsed);
    void PaintLegend(QPainter& painter, const FrameGeometry& geometry, std::int64_t elapsed);

    HeatmapMeasure m_measure = HeatmapMeasure::None;
    QImage m_units; // one pixel per visible unit, reused
    // Passages have no natural top: the largest rate in the network, worked out again when the
    // simulation time changes.
    double m_top = 1;
    std::int64_t m_topTime = -1;
    HeatmapMeasure m_topMeasure = HeatmapMeasure::None;
};
