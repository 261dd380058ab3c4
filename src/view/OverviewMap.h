#pragma once

#include <QImage>
#include <QRect>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class CDoc;
class CSimulation;
struct TrafficSnapshot;
class COverviewBins;

// What the overview shows over the network while a run is shown: one value per road unit, of
// which the map keeps the mean over the road units of each of its pixels. The cars' density is
// one; any measure kept per unit can be another.
class IOverviewLayer {
public:
    // Colours of the scale, from a mean of 0 to Top().
    static constexpr int Levels = 256;
    using Palette = std::array<QRgb, Levels>;

    virtual ~IOverviewLayer() = default;
    // Adds the values of the run as the window last took it (the bins start at zero).
    virtual void Accumulate(const TrafficSnapshot& traffic, COverviewBins& bins) = 0;
    // A layer with a value on every road unit may be read a band of road units at a time
    // (AddRoad for the units of [first, last) only): on a large grid the map reads one band
    // per tick, so that a tick never reads every unit.
    virtual bool PerRoadUnit() const { return false; }
    virtual void AccumulateRoads(const TrafficSnapshot& /*traffic*/, COverviewBins& /*bins*/,
                                 std::size_t /*first*/, std::size_t /*last*/) {}
    // The copy holds the values of road units [first, last): a window's copy holds those its
    // overview asked for (COverviewMap::WantedRoads), which come with a later copy.
    virtual bool HasRoads(const TrafficSnapshot& /*traffic*/, std::size_t /*first*/, std::size_t /*last*/) const {
        return true;
    }
    // The mean shown by the last colour, and by any larger one.
    virtual float Top() const = 0;
    // Colour k stands for the means from k to k + 1 times Top() / Levels, except that colour 0
    // is kept for a mean of 0 (or less); a colour 0 leaves the network's own colour.
    virtual const Palette& Colours() const = 0;

    static int Level(float mean, float top) {
        if (mean <= 0.0f)
            return 0;
        const float level = mean * (static_cast<float>(Levels) / top);
        return level >= static_cast<float>(Levels - 1) ? Levels - 1 : level < 1.0f ? 1 : static_cast<int>(level);
    }
    // The colour of a pixel whose road units hold `mean` on average.
    QRgb Colour(float mean) const { return Colours()[static_cast<std::size_t>(Level(mean, Top()))]; }
};

// Sums of a layer's values, one per pixel of the map (a square of cells).
class COverviewBins {
public:
    void AddUnit(int ux, int uy, float value) {
        const auto x = static_cast<std::size_t>(ux);
        const auto y = static_cast<std::size_t>(uy);
        if (x < m_binOfColumn.size() && y < m_binOfRow.size())
            m_sums[m_binOfRow[y] + m_binOfColumn[x]] += value;
    }
    // The same for the road unit of index `road` in the simulation the map counted.
    void AddRoad(std::size_t road, float value) {
        if (road < m_binOfRoad.size())
            m_sums[m_binOfRoad[road]] += value;
    }

private:
    friend class COverviewMap;
    void Resize(int gridWidth, int gridHeight, int cellsPerBin);

    int m_cellsPerBin = 1;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<float> m_sums;
    // For each unit column its bin column, for each unit row the index of its bin row's first
    // bin: a car is added without a division.
    std::vector<std::uint32_t> m_binOfColumn;
    std::vector<std::uint32_t> m_binOfRow;
    // For each road unit of the counted run its bin, or an index past the sums when outside.
    std::vector<std::uint32_t> m_binOfRoad;
};

// The cars per road unit: from pale yellow (a few) to dark red (four cars in five units and more).
class CDensityLayer : public IOverviewLayer {
public:
    CDensityLayer();
    void Accumulate(const TrafficSnapshot& traffic, COverviewBins& bins) override;
    float Top() const override { return 0.8f; }
    const Palette& Colours() const override { return m_colours; }

private:
    Palette m_colours;
};

// The whole circuit in a small picture: one or a few pixels per cell, or one pixel for a square
// of cells on large grids. Roads in grey, junctions darker, errors in red; over them, while a
// run is shown, the values of a layer. Only the pixels whose colour changed are written again.
class COverviewMap {
public:
    // The longest side of the picture, at most.
    static constexpr int DefaultSide = 250;
    // Pixels per cell, at most, on small grids.
    static constexpr int MaxPixelsPerCell = 8;

    static constexpr QRgb Empty = 0xfff4f4f4u;
    static constexpr QRgb Road = 0xffa0a0a0u;
    static constexpr QRgb Junction = 0xff505050u;
    static constexpr QRgb Error = 0xffff0000u;

    explicit COverviewMap(int side = DefaultSide) : m_side(side) {}

    // A new longest side, taken at the next DrawNetwork.
    void SetSide(int side);
    int Side() const { return m_side; }

    // Takes the document's grid size, cells and errors again; the layer's values are dropped.
    // Answers true when the picture changed size.
    bool DrawNetwork(const CDoc& doc);
    // Shows the layer's values of `sim` now; the picture's pixels that changed. The road units
    // are counted again when `newRun` is set or none were counted yet. A layer read per road unit
    // is read one band of pixel columns at a time, each tick the next, unless `whole` is set
    // (another layer or measure) or the run is new.
    // The road units come from the built graph, which a run never changes; the values from the
    // window's copy of the traffic, never from the simulation a worker may be stepping.
    QRect ShowLayer(const CSimulation& sim, const TrafficSnapshot& traffic, IOverviewLayer& layer, bool newRun,
                    bool whole = false);
    // Road units read per band, at least (bands end between two columns of pixels); taken at
    // the next count of the road units.
    static constexpr std::size_t DefaultRoadsPerBand = 200000;
    void SetRoadsPerBand(std::size_t roads) { m_roadsPerBand = std::max<std::size_t>(1, roads); }
    int Bands() const { return static_cast<int>(m_bandColumns.size()) - 1; }
    // The road units [first, last) a layer read per road unit reads next: those the copy of
    // the run is to hold at the next tick.
    std::pair<std::size_t, std::size_t> WantedRoads() const { return m_wanted; }
    // The last ShowLayer read nothing: the copy lacked the road units wanted.
    bool Waiting() const { return m_waiting; }
    // The network alone again; the pixels that changed.
    QRect HideLayer();
    bool LayerShown() const { return m_layerShown; }

    const QImage& Picture() const { return m_picture; }
    int CellsPerPixel() const { return m_cellsPerBin; }
    int PixelsPerCell() const { return m_pixelsPerBin; }
    // Between cells of the grid and pixels of the picture (fractions kept).
    QRectF CellsToPicture(const QRectF& cells) const;
    QPointF PictureToCells(const QPointF& pixel) const;

private:
    void Resize(int width, int height);
    void CountRoadUnits(const CSimulation& sim);
    // Colours the bins of pixel columns [first, last) from their sums.
    QRect ShowBins(const IOverviewLayer& layer, int first, int last);
    // Shows `colour` for bin i; grows `changed` when it differs from what is shown.
    void Show(std::size_t i, QRgb colour, QRect& changed);

    int m_side;
    int m_gridWidth = 0;
    int m_gridHeight = 0;
    int m_cellsPerBin = 1;
    int m_pixelsPerBin = 1;
    COverviewBins m_bins;
    std::vector<QRgb> m_network;          // per bin
    std::vector<QRgb> m_shown;            // per bin, what the picture holds
    std::vector<float> m_perUnit; // per bin, 1 / its road units in the counted run, or 0
    // Bands of the counted run: band b holds the road units from m_bandRoads[b] and the pixel
    // columns from m_bandColumns[b], up to those of band b + 1.
    std::vector<std::size_t> m_bandRoads;
    std::vector<int> m_bandColumns;
    int m_nextBand = 0;
    // A whole reading waits for a copy holding every road unit.
    bool m_wholePending = false;
    bool m_waiting = false;
    std::pair<std::size_t, std::size_t> m_wanted{0, 0};
    std::size_t m_roadsPerBand = DefaultRoadsPerBand;
    bool m_layerShown = false;
    QImage m_picture;
};
