#include "view/HeatmapLayer.h"

#include "sim/TrafficSnapshot.h"

#include <algorithm>

CHeatmapLayer::CHeatmapLayer() {
    // A value of 0 is a colour of the scale too: a road where nothing happened is not plain road.
    for (int k = 0; k < Levels; ++k)
        m_colours[static_cast<std::size_t>(k)] = CHeatmapOverlay::Viridis(static_cast<double>(k) / (Levels - 1));
}

void CHeatmapLayer::Accumulate(const TrafficSnapshot& traffic, COverviewBins& bins) {
    m_most = 0;
    AccumulateRoads(traffic, bins, 0, traffic.counter.lastRoad);
}

bool CHeatmapLayer::HasRoads(const TrafficSnapshot& traffic, std::size_t first, std::size_t last) const {
    return traffic.counter.which == CHeatmapOverlay::FieldOf(m_measure) && traffic.counter.HasRoads(first, last);
}

// The counts come from the copy's run of road units, which HasRoads checked.
void CHeatmapLayer::AccumulateRoads(const TrafficSnapshot& traffic, COverviewBins& bins, std::size_t first,
                                    std::size_t last) {
    const CounterCopy& copy = traffic.counter;
    const std::int64_t elapsed = copy.elapsed;
    m_top = 1.0f;
    if (!HasRoads(traffic, first, std::min(last, copy.lastRoad)) || elapsed <= 0)
        return;
    last = std::min(last, copy.lastRoad);
    const float perStep = 1.0f / static_cast<float>(elapsed);
    std::int64_t most = m_most;
    for (std::size_t r = first; r < last; ++r) {
        const std::int64_t v = copy.roadCounts[r - copy.firstRoad];
        most = std::max(most, v);
        bins.AddRoad(r, static_cast<float>(v) * perStep);
    }
    m_most = most;
    if (m_measure == HeatmapMeasure::Passages)
        m_top = std::max(static_cast<float>(most) * perStep, 1e-9f);
}
