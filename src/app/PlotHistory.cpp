#include "app/PlotHistory.h"

#include "sim/Measures.h"

namespace {

// The mean trip time of two spans, each weighted by its arrivals (0 without any, as the log).
double MergedTrip(double tripA, double arrivalsA, double tripB, double arrivalsB) {
    const double arrivals = arrivalsA + arrivalsB;
    return arrivals > 0 ? (tripA * arrivalsA + tripB * arrivalsB) / arrivals : 0.0;
}

} // namespace

void CPlotHistory::Clear() {
    for (QList<QPointF>& points : m_points)
        points.clear();
    m_bucket = {};
    m_series = nullptr;
    m_seen = 0;
    m_stride = 1;
    ++m_version;
}

bool CPlotHistory::Sync(const CMeasureSeries& series) {
    if (&series != m_series || series.Generation() != m_generation || series.Size() < m_seen) {
        Clear();
        m_series = &series;
        m_generation = series.Generation();
        // A long run seen for the first time: start with the stride it needs.
        while (series.Size() / m_stride >= static_cast<std::size_t>(MaxPoints))
            m_stride *= 2;
    }
    if (series.Size() == m_seen)
        return false;
    for (std::size_t i = m_seen; i < series.Size(); ++i)
        Add(series.Ticks()[i]);
    m_seen = series.Size();
    return true;
}

void CPlotHistory::Add(const TickMeasures& t) {
    Bucket& b = m_bucket;
    ++b.ticks;
    b.time += static_cast<double>(t.time);
    b.cars += t.cars;
    b.births += t.births;
    b.arrivals += t.arrivals;
    b.refused += t.refused;
    b.tripTimes += t.meanTripTime * t.arrivals;
    b.density += t.density;
    b.flow += t.flow;
    if (static_cast<std::size_t>(b.ticks) < m_stride)
        return;
    // A point at the middle of its ticks.
    const double n = b.ticks;
    const double time = b.time / n;
    m_points[Cars].append({time, b.cars / n});
    m_points[Births].append({time, b.births / n});
    m_points[Arrivals].append({time, b.arrivals / n});
    m_points[Refused].append({time, b.refused / n});
    m_points[MeanTrip].append({time, b.arrivals > 0 ? b.tripTimes / b.arrivals : 0.0});
    m_points[Fundamental].append({b.density / n, b.flow / n});
    b = {};
    ++m_version;
    if (m_points[Cars].size() >= MaxPoints)
        Halve();
}

// Merges the points two by two (an even number: each pair covers the same number of ticks) and
// doubles the stride; the ticks not drawn yet go on into the next, larger point.
void CPlotHistory::Halve() {
    const QList<QPointF>& arrivals = m_points[Arrivals];
    const qsizetype pairs = arrivals.size() / 2;
    QList<QPointF>& trips = m_points[MeanTrip];
    for (qsizetype k = 0; k < pairs; ++k) {
        const QPointF a = trips[2 * k];
        const QPointF b = trips[2 * k + 1];
        trips[k] = {(a.x() + b.x()) / 2,
                    MergedTrip(a.y(), arrivals[2 * k].y(), b.y(), arrivals[2 * k + 1].y())};
    }
    trips.resize(pairs);
    for (std::size_t c = 0; c < m_points.size(); ++c) {
        if (c == MeanTrip)
            continue;
        QList<QPointF>& points = m_points[c];
        for (qsizetype k = 0; k < pairs; ++k)
            points[k] = (points[2 * k] + points[2 * k + 1]) / 2;
        points.resize(pairs);
    }
    m_stride *= 2;
}
