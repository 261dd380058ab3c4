/*
 * Keeps a small picture of the circuit, one square of pixels per bin of cells, and tints it with a
 * layer's per-road-unit means while a run is shown. DrawNetwork sizes the bins and the picture
 * from the document and paints each bin's strongest network colour. ShowLayer counts the
 * simulation's road units per bin once per run and splits them into bands of pixel columns. Each
 * tick it then zeroes and refills the sums of every bin or of one band, and ShowBins turns those
 * sums into colours. m_shown mirrors the picture, so Show writes and reports only the bins whose
 * colour changes.
 */
#include "view/OverviewMap.h"

#include "model/Doc.h"
#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"

#include <algorithm>
#include <cmath>

// Each car adds 1 to the bin of its unit position, and AddUnit drops cars outside the unit tables;
// ShowBins later multiplies by 1 / road units of the bin, giving cars per unit.
void CDensityLayer::Accumulate(const TrafficSnapshot& traffic, COverviewBins& bins) {
    for (const TrafficCar& car : traffic.cars)
        bins.AddUnit(car.x, car.y, 1.0f);
}

CDensityLayer::CDensityLayer() {
    // No car, no tint; from there a straight scale, so that a busy road and a jammed one differ.
    m_colours[0] = 0;
    // Levels 1 to 255 run linearly: k = 1 has t = 1/255 and rounds to (255, 229, 110), while k =
    // 255 has t = 1 and gives the dark red exactly.
    for (int k = 1; k < Levels; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(Levels - 1);
        // Pale yellow (255, 230, 110) to dark red (150, 0, 20).
        const auto mix = [t](float a, float b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
        m_colours[static_cast<std::size_t>(k)] = qRgb(mix(255.f, 150.f), mix(230.f, 0.f), mix(110.f, 20.f));
    }
}

void COverviewBins::Resize(int gridWidth, int gridHeight, int cellsPerBin) {
    m_cellsPerBin = cellsPerBin;
    // Bins round up, so a partial square at the right or bottom edge still gets one: 1001 cells at
    // 4 per bin make 251 columns.
    m_columns = (gridWidth + cellsPerBin - 1) / cellsPerBin;
    m_rows = (gridHeight + cellsPerBin - 1) / cellsPerBin;
    m_sums.assign(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), 0.0f);
    // The road mapping belongs to the old layout and stays empty until CountRoadUnits rebuilds it.
    m_binOfRoad.clear();
    // Units are half cells, so there are two unit columns per cell: unit column ux lies in cell ux
    // / 2 and in bin column ux / 2 / cellsPerBin.
    m_binOfColumn.resize(2 * static_cast<std::size_t>(gridWidth));
    for (std::size_t ux = 0; ux < m_binOfColumn.size(); ++ux)
        m_binOfColumn[ux] = static_cast<std::uint32_t>(ux / 2 / static_cast<std::size_t>(cellsPerBin));
    m_binOfRow.resize(2 * static_cast<std::size_t>(gridHeight));
    // Row entries are premultiplied by the column count, so AddUnit needs only one addition: with
    // 4 cells per bin and 250 columns, unit row 9 is cell 4, bin row 1, entry 250.
    for (std::size_t uy = 0; uy < m_binOfRow.size(); ++uy)
        m_binOfRow[uy] = static_cast<std::uint32_t>(uy / 2 / static_cast<std::size_t>(cellsPerBin) *
                                                    static_cast<std::size_t>(m_columns));
}

void COverviewMap::SetSide(int side) {
    // The comparison is made before clamping; a new side drops the picture, and the resulting null
    // picture makes the next DrawNetwork resize.
    if (side == m_side)
        return;
    m_side = std::max(1, side);
    m_picture = QImage();
}

void COverviewMap::Resize(int width, int height) {
    m_gridWidth = width;
    m_gridHeight = height;
    const int longest = std::max({width, height, 1});
    // Small grids get one cell per bin and as many whole pixels per cell as fit, capped: 100 x 60
    // cells on side 250 give 2, and 20 x 10 give 12, clamped to 8.
    if (longest <= m_side) {
        m_cellsPerBin = 1;
        m_pixelsPerBin = std::clamp(m_side / longest, 1, MaxPixelsPerCell);
    } else {
        // Large grids get one pixel per bin and the fewest cells per bin that fit: 1000 cells on
        // side 250 give 4, and 1001 give 5.
        m_cellsPerBin = (longest + m_side - 1) / m_side;
        m_pixelsPerBin = 1;
    }
    m_bins.Resize(width, height, m_cellsPerBin);
    const std::size_t bins = m_bins.m_sums.size();
    // Both per-bin arrays start Empty, matching the filled picture, so m_shown holds exactly what
    // the picture shows.
    m_network.assign(bins, Empty);
    m_shown.assign(bins, Empty);
    // An empty m_perUnit no longer matches the bin count, which makes the next ShowLayer recount
    // road units.
    m_perUnit.clear();
    m_picture = QImage(std::max(1, m_bins.m_columns * m_pixelsPerBin), std::max(1, m_bins.m_rows * m_pixelsPerBin),
                       QImage::Format_RGB32);
    m_picture.fill(Empty);
}

bool COverviewMap::DrawNetwork(const CDoc& doc) {
    // A null picture, as after SetSide or on a fresh map, forces a resize even when the grid size
    // is unchanged.
    const bool resized = doc.m_width != m_gridWidth || doc.m_height != m_gridHeight || m_picture.isNull();
    if (resized)
        Resize(doc.m_width, doc.m_height);
    const int columns = m_bins.m_columns;
    const int k = m_cellsPerBin;
    // The strongest thing in each square of cells: a junction over a road over nothing.
    std::fill(m_network.begin(), m_network.end(), Empty);
    // Cells are read only when the grid holds exactly width times height of them; otherwise the
    // network stays Empty, but errors are still marked.
    if (doc.m_grid.size() == static_cast<std::size_t>(doc.m_width) * static_cast<std::size_t>(doc.m_height)) {
        for (int y = 0; y < doc.m_height; ++y) {
            const GridCell* row = doc.m_grid.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(doc.m_width);
            QRgb* bins = m_network.data() + static_cast<std::size_t>(y / k) * static_cast<std::size_t>(columns);
            for (int x = 0; x < doc.m_width; ++x) {
                const GridCell& cell = row[x];
                if (cell.node == nullptr || (cell.flags & CellRoad) == 0)
                    continue;
                QRgb& bin = bins[x / k];
                const NodeType type = cell.node->m_type;
                // A junction overwrites whatever the bin held, while a plain road fills only an
                // empty bin, so a junction is never replaced by a road.
                if (type == TJunction || type == Crossroad)
                    bin = Junction;
                else if (bin == Empty)
                    bin = Road;
            }
        }
    }
    // An error is one side of a cell: the cells on both sides are marked.
    for (const Rect& e : doc.m_errors) {
        // Only the rectangle's top-left cell and its bottom-right cell are marked (right and
        // bottom are exclusive); each is skipped when it falls off the grid.
        for (const Point cell : {Point{e.left, e.top}, Point{e.right - 1, e.bottom - 1}}) {
            if (!doc.IsInGrid(cell.x, cell.y))
                continue;
            m_network[static_cast<std::size_t>(cell.y / k) * static_cast<std::size_t>(columns) +
                      static_cast<std::size_t>(cell.x / k)] = Error;
        }
    }
    // Repainting the network replaces any tint, so the layer counts as hidden. The changed area is
    // dropped; callers learn only whether the size changed.
    m_layerShown = false;
    QRect changed;
    for (std::size_t i = 0; i < m_network.size(); ++i)
        Show(i, m_network[i], changed);
    return resized;
}

void COverviewMap::CountRoadUnits(const CSimulation& sim) {
    std::vector<std::int32_t> roadUnits(m_network.size(), 0);
    const int count = sim.ActiveUnitCount();
    const int columns = m_bins.m_columns;
    // Units outside the bins add to a slot past them, which nobody reads.
    m_bins.m_sums.resize(m_network.size() + 1);
    m_bins.m_binOfRoad.assign(static_cast<std::size_t>(count), static_cast<std::uint32_t>(m_network.size()));
    for (int i = 0; i < count; ++i) {
        const Point u = sim.ActiveUnit(i);
        // A unit becomes a cell by halving, then a bin: unit (9, 3) with 4 cells per bin is cell
        // (4, 1) and bin (1, 0).
        const int cx = (u.x >> 1) / m_cellsPerBin;
        const int cy = (u.y >> 1) / m_cellsPerBin;
        if (cx < columns && cy < m_bins.m_rows) {
            const std::size_t bin = static_cast<std::size_t>(cy) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(cx);
            ++roadUnits[bin];
            m_bins.m_binOfRoad[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(bin);
        }
    }
    // Road units come column by column, so a band is a run of road units and of pixel columns.
    m_bandRoads.assign(1, 0);
    m_bandColumns.assign(1, 0);
    int column = 0;
    for (std::size_t i = 0; i < m_bins.m_binOfRoad.size(); ++i) {
        const std::uint32_t bin = m_bins.m_binOfRoad[i];
        // Units outside the bins move no band boundary, but they still fall inside a band's unit
        // range.
        if (bin >= m_network.size())
            continue;
        const int c = static_cast<int>(bin % static_cast<std::uint32_t>(columns));
        // A band closes only where the bin column changes and at least m_roadsPerBand units have
        // passed since its start, so no pixel column is split. With the default and 500000 units,
        // that makes three bands.
        if (c != column && i - m_bandRoads.back() >= m_roadsPerBand) {
            m_bandRoads.push_back(i);
            m_bandColumns.push_back(c);
        }
        column = c;
    }
    // Closing entries bound band b by entries b and b + 1, so Bands() is at least 1 after a count.
    m_bandRoads.push_back(m_bins.m_binOfRoad.size());
    m_bandColumns.push_back(columns);
    m_nextBand = 0;
    // Pixels showing an error keep it.
    m_perUnit.assign(m_network.size(), 0.0f);
    // Bins with no road units, and error bins, get 0, which ShowBins reads as keeping the network
    // colour.
    for (std::size_t i = 0; i < roadUnits.size(); ++i)
        if (roadUnits[i] > 0 && m_network[i] != Error)
            m_perUnit[i] = 1.0f / static_cast<float>(roadUnits[i]);
}

QRect COverviewMap::ShowLayer(const CSimulation& sim, const TrafficSnapshot& traffic, IOverviewLayer& layer,
                               bool newRun, bool whole) {
    // Unit sizes must be twice the cell sizes, the mapping the unit tables assume; otherwise
    // nothing of this run is drawn.
    if (!sim.IsBuilt() || sim.UnitWidth() != 2 * m_gridWidth || sim.UnitHeight() != 2 * m_gridHeight)
        return HideLayer();
    // A size mismatch follows any resize, since Resize cleared m_perUnit.
    if (newRun || m_perUnit.size() != m_network.size()) {
        CountRoadUnits(sim);
        whole = true;
    }
    // Banding needs a layer already shown, a per-road-unit layer and more than one band; a whole
    // reading that waited earlier is retried whole.
    if (!m_layerShown || !layer.PerRoadUnit() || Bands() <= 1 || m_wholePending)
        whole = true;
    m_wanted = {0, 0};
    m_waiting = false;
    QRect changed;
    if (whole) {
        const std::size_t roads = m_bins.m_binOfRoad.size();
        // If the copy lacks any unit, the layer asks for all of them and nothing is drawn;
        // m_wholePending keeps later ticks trying whole.
        m_wholePending = layer.PerRoadUnit() && !layer.HasRoads(traffic, 0, roads);
        if (m_wholePending) {
            m_wanted = {0, roads};
            m_waiting = true;
            return changed;
        }
        std::fill(m_bins.m_sums.begin(), m_bins.m_sums.end(), 0.0f);
        layer.Accumulate(traffic, m_bins);
        changed = ShowBins(layer, 0, m_bins.m_columns);
    } else {
        const auto b = static_cast<std::size_t>(m_nextBand);
        // m_nextBand advances only after a band is read, so a copy that lacks the band makes the
        // same band be asked for again.
        if (!layer.HasRoads(traffic, m_bandRoads[b], m_bandRoads[b + 1])) {
            m_wanted = {m_bandRoads[b], m_bandRoads[b + 1]};
            m_waiting = true;
            return changed;
        }
        m_nextBand = (m_nextBand + 1) % Bands();
        const int first = m_bandColumns[b];
        const int last = m_bandColumns[b + 1];
        // Only this band's columns are zeroed in each row; other columns keep the sums from the
        // tick that last read them.
        for (int y = 0; y < m_bins.m_rows; ++y) {
            float* row = m_bins.m_sums.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_bins.m_columns);
            std::fill(row + first, row + last, 0.0f);
        }
        layer.AccumulateRoads(traffic, m_bins, m_bandRoads[b], m_bandRoads[b + 1]);
        changed = ShowBins(layer, first, last);
    }
    // Asks for the band read next, so the next copy carries it; after a whole reading, that is the
    // band m_nextBand already points at.
    if (layer.PerRoadUnit() && Bands() >= 1) {
        const auto next = static_cast<std::size_t>(m_nextBand);
        m_wanted = {m_bandRoads[next], m_bandRoads[next + 1]};
    }
    m_layerShown = true;
    return changed;
}

QRect COverviewMap::ShowBins(const IOverviewLayer& layer, int first, int last) {
    const IOverviewLayer::Palette& colours = layer.Colours();
    const float top = layer.Top();
    const auto columns = static_cast<std::size_t>(m_bins.m_columns);
    QRect changed;
    for (std::size_t y = 0; y < static_cast<std::size_t>(m_bins.m_rows); ++y) {
        for (auto i = y * columns + static_cast<std::size_t>(first); i < y * columns + static_cast<std::size_t>(last); ++i) {
            QRgb colour = m_network[i];
            if (m_perUnit[i] != 0.0f) {
                // Example: Top 0.8 and a bin of 10 road units with 4 cars give a mean of 0.4 and
                // level 0.4 * 256 / 0.8 = 128; a tiny positive mean still gets level 1.
                const QRgb tint = colours[static_cast<std::size_t>(IOverviewLayer::Level(m_bins.m_sums[i] * m_perUnit[i], top))];
                // A palette entry of 0 leaves the network colour; any other entry gets full alpha.
                if (tint != 0)
                    colour = tint | 0xff000000u;
            }
            if (colour != m_shown[i])
                Show(i, colour, changed);
        }
    }
    return changed;
}

QRect COverviewMap::HideLayer() {
    QRect changed;
    // When no layer is shown there is nothing to undo, so an empty rectangle is returned.
    if (!m_layerShown)
        return changed;
    for (std::size_t i = 0; i < m_network.size(); ++i)
        Show(i, m_network[i], changed);
    m_layerShown = false;
    return changed;
}

void COverviewMap::Show(std::size_t i, QRgb colour, QRect& changed) {
    // Skipping equal colours keeps both the pixel writes and the reported area to real changes.
    if (m_shown[i] == colour)
        return;
    m_shown[i] = colour;
    const int columns = m_bins.m_columns;
    const int p = m_pixelsPerBin;
    // Bin i sits at column i mod columns and row i / columns: bin 253 with 250 columns and 2
    // pixels per bin paints the 2 x 2 block at (6, 2).
    const int x = static_cast<int>(i % static_cast<std::size_t>(columns)) * p;
    const int y = static_cast<int>(i / static_cast<std::size_t>(columns)) * p;
    for (int row = y; row < y + p; ++row)
        std::fill_n(reinterpret_cast<QRgb*>(m_picture.scanLine(row)) + x, p, colour);
    changed |= QRect(x, y, p, p);
}

QRectF COverviewMap::CellsToPicture(const QRectF& cells) const {
    // 4 cells per pixel gives a scale of 0.25, so 100 cells span 25 pixels; 3 pixels per cell
    // gives a scale of 3.
    const double scale = static_cast<double>(m_pixelsPerBin) / m_cellsPerBin;
    return {cells.x() * scale, cells.y() * scale, cells.width() * scale, cells.height() * scale};
}

QPointF COverviewMap::PictureToCells(const QPointF& pixel) const {
    const double scale = static_cast<double>(m_cellsPerBin) / m_pixelsPerBin;
    return pixel * scale;
}
