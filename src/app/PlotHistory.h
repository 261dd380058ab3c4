#pragma once

#include <QList>
#include <QPointF>

#include <array>
#include <cstddef>
#include <cstdint>

class CMeasureSeries;

// The curves of the plots dock, thinned for drawing: one point per `stride` ticks, the stride
// doubling (and every other point dropped) whenever a curve would pass MaxPoints. Each new tick
// costs a few appends, whatever the length of the run.
class CPlotHistory {
public:
    enum Curve { Cars, Births, Arrivals, Refused, MeanTrip, Fundamental, CurveCount };
    static constexpr int MaxPoints = 2000;

    // Brings the curves up to date with the series: new ticks only, or all again when the
    // series is not the one last seen (another window, a new run).
    // True when something changed.
    bool Sync(const CMeasureSeries& series);
    void Clear();

    const QList<QPointF>& Points(Curve c) const { return m_points[static_cast<std::size_t>(c)]; }
    std::size_t Ticks() const { return m_seen; }
    std::size_t Stride() const { return m_stride; }
    // Changes whenever the thinned points change: most ticks of a long run add none.
    std::uint64_t Version() const { return m_version; }

private:
    void Append(const CMeasureSeries& series, std::size_t index);
    void Halve();

    std::array<QList<QPointF>, CurveCount> m_points;
    const CMeasureSeries* m_series = nullptr;
    std::uint64_t m_generation = 0;
    std::size_t m_seen = 0;
    std::size_t m_stride = 1;
    std::uint64_t m_version = 0;
};
