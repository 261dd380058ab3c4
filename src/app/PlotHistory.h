#pragma once

#include <QList>
#include <QPointF>

#include <array>
#include <cstddef>
#include <cstdint>

class CMeasureSeries;
struct TickMeasures;

// The curves of the plots dock, thinned for drawing: one point per `stride` ticks, the mean of
// those ticks (as if they had been one tick of `stride` times the period), the stride doubling
// and neighbouring points merged whenever a curve would reach MaxPoints. Each new tick costs a
// few additions, whatever the length of the run.
class CPlotHistory {
public:
    enum Curve { Cars, Births, Arrivals, Refused, MeanTrip, Fundamental, CurveCount };
    static constexpr int MaxPoints = 160;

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
    // The sums of the ticks not yet drawn (fewer than a stride).
    struct Bucket {
        int ticks = 0;
        double time = 0;
        double cars = 0;
        double births = 0;
        double arrivals = 0;
        double refused = 0;
        double tripTimes = 0; // mean trip times weighted by their arrivals
        double density = 0;
        double flow = 0;
    };
    void Add(const TickMeasures& tick);
    void Halve();

    std::array<QList<QPointF>, CurveCount> m_points;
    Bucket m_bucket;
    const CMeasureSeries* m_series = nullptr;
    std::uint64_t m_generation = 0;
    std::size_t m_seen = 0;
    std::size_t m_stride = 1;
    std::uint64_t m_version = 0;
};
