#pragma once

#include "view/HeatmapOverlay.h"
#include "view/OverviewMap.h"

// The heatmap's measure for the overview: each road unit's value since counting started, on the
// heatmap's viridis scale (a share of the steps, or for passages the rate of the busiest unit at
// the top, as the heatmap over the window shows them). Reads nothing while the run's copy holds
// no counters.
class CHeatmapLayer : public IOverviewLayer {
public:
    CHeatmapLayer();
    void SetMeasure(HeatmapMeasure measure) { m_measure = measure; }
    HeatmapMeasure Measure() const { return m_measure; }

    void Accumulate(const TrafficSnapshot& traffic, COverviewBins& bins) override;
    bool PerRoadUnit() const override { return true; }
    void AccumulateRoads(const TrafficSnapshot& traffic, COverviewBins& bins, std::size_t first,
                         std::size_t last) override;
    bool HasRoads(const TrafficSnapshot& traffic, std::size_t first, std::size_t last) const override;
    float Top() const override { return m_top; }
    const Palette& Colours() const override { return m_colours; }

private:
    HeatmapMeasure m_measure = HeatmapMeasure::Occupancy;
    float m_top = 1.0f;
    // The largest count read since the last whole reading: the busiest unit's, or close to it
    // (counts only grow while counting goes on).
    std::int64_t m_most = 0;
    Palette m_colours;
};
