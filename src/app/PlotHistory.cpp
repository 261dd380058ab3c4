#include "app/PlotHistory.h"

#include "sim/Measures.h"

void CPlotHistory::Clear() {
    for (QList<QPointF>& points : m_points)
        points.clear();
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
        while (series.Size() / m_stride > static_cast<std::size_t>(MaxPoints))
            m_stride *= 2;
    }
    if (series.Size() == m_seen)
        return false;
    for (std::size_t i = m_seen; i < series.Size(); ++i)
        if (i % m_stride == 0)
            Append(series, i);
    m_seen = series.Size();
    return true;
}

void CPlotHistory::Append(const CMeasureSeries& series, std::size_t index) {
    const TickMeasures& t = series.Ticks()[index];
    const auto time = static_cast<double>(t.time);
    m_points[Cars].append({time, t.cars});
    m_points[Births].append({time, t.births});
    m_points[Arrivals].append({time, t.arrivals});
    m_points[Refused].append({time, t.refused});
    m_points[MeanTrip].append({time, t.meanTripTime});
    m_points[Fundamental].append({t.density, t.flow});
    ++m_version;
    if (m_points[Cars].size() > MaxPoints)
        Halve();
}

// Keeps the points of the ticks that are multiples of the doubled stride.
void CPlotHistory::Halve() {
    for (QList<QPointF>& points : m_points) {
        qsizetype kept = 0;
        for (qsizetype i = 0; i < points.size(); i += 2)
            points[kept++] = points[i];
        points.resize(kept);
    }
    m_stride *= 2;
}
