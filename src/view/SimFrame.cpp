#include "view/SimFrame.h"

#include "sim/Simulation.h"
#include "view/PixelCanvas.h"
#include "view/TrafficPainter.h"

#include <algorithm>
#include <cstring>

void CSimFrame::Release() {
    m_background = QImage();
    m_frame = QImage();
    m_cars.clear();
    m_lights.clear();
    m_dirty.clear();
    m_valid = false;
}

QRegion CSimFrame::Update(const FrameGeometry& geometry, const CSimulation& sim,
                          const BackgroundPainter& background) {
    if (!IsCurrent(geometry) || sim.Lights().size() != m_lights.size()) {
        m_geometry = geometry;
        RenderAll(sim, background);
        return QRegion(QRect(QPoint(0, 0), geometry.size));
    }
    const CTrafficPainter traffic(m_resources, geometry.unitSize, geometry.scale);
    std::fill(m_dirty.begin(), m_dirty.end(), std::uint8_t{0});

    const std::vector<SimLight>& lights = sim.Lights();
    for (std::size_t i = 0; i < lights.size(); ++i) {
        const std::int8_t green = lights[i].green ? 1 : 0;
        if (green != m_lights[i]) {
            m_lights[i] = green;
            MarkDirty(traffic.LightRect(lights[i]));
        }
    }
    std::vector<std::int8_t> cars(m_cars.size());
    ReadCars(sim, cars);
    std::size_t i = 0;
    for (int ux = m_units.left(); ux <= m_units.right(); ++ux)
        for (int uy = m_units.top(); uy <= m_units.bottom(); ++uy, ++i)
            if (cars[i] != m_cars[i])
                MarkDirty(traffic.PictureRect(ux, uy));
    m_cars.swap(cars);

    if (std::find(m_dirty.begin(), m_dirty.end(), std::uint8_t{1}) == m_dirty.end())
        return {};
    // Per pixel the order of a whole frame: background, lights in list order, cars column by
    // column.
    CPixelCanvas canvas(m_frame, geometry.origin, geometry.scale);
    std::vector<QRect> tiles;
    for (int row = 0; row < m_tileRows; ++row)
        for (int col = 0; col < m_tileColumns; ++col)
            if (m_dirty[static_cast<std::size_t>(row * m_tileColumns + col)] != 0)
                tiles.push_back(TileRect(col, row));
    for (const QRect& tile : tiles) {
        canvas.SetClip(tile);
        canvas.CopyFrom(m_background, tile);
    }
    for (const SimLight& light : lights) {
        const QRect r = traffic.LightRect(light);
        ForTilesOf(r, [&](int col, int row) {
            if (m_dirty[static_cast<std::size_t>(row * m_tileColumns + col)] == 0)
                return;
            canvas.SetClip(TileRect(col, row));
            traffic.PaintLight(canvas, light);
        });
    }
    for (const QRect& tile : tiles)
        PaintCars(canvas, tile);
    return DirtyRegion();
}

void CSimFrame::RenderAll(const CSimulation& sim, const BackgroundPainter& background) {
    const FrameGeometry& g = m_geometry;
    const QSize device = g.size * g.scale;
    if (m_background.size() != device) {
        m_background = QImage(device, QImage::Format_RGB32);
        m_frame = QImage(device, QImage::Format_RGB32);
    }
    const QRect visible = g.VisiblePicture();
    m_background.fill(g.window);
    {
        CPixelCanvas canvas(m_background, g.origin, g.scale);
        canvas.SetClip(visible);
        if (!visible.isEmpty())
            background(canvas);
    }
    std::memcpy(m_frame.bits(), m_background.constBits(), static_cast<std::size_t>(m_frame.sizeInBytes()));

    const CTrafficPainter traffic(m_resources, g.unitSize, g.scale);
    m_units = sim.IsBuilt() ? traffic.UnitsNear(visible, sim.UnitWidth(), sim.UnitHeight()) : QRect();
    m_cars.assign(static_cast<std::size_t>(m_units.width()) * static_cast<std::size_t>(m_units.height()), -1);
    ReadCars(sim, m_cars);
    m_lights.clear();
    for (const SimLight& light : sim.Lights())
        m_lights.push_back(light.green ? 1 : 0);

    CPixelCanvas canvas(m_frame, g.origin, g.scale);
    canvas.SetClip(visible);
    traffic.PaintLights(canvas, sim.Lights());
    traffic.ForUnits(canvas, m_units, [&](int ux, int uy) {
        const std::int8_t code = CarCode(ux, uy);
        if (code != CTrafficPainter::NoCar)
            traffic.PaintCar(canvas, ux, uy, code);
    });

    m_tileColumns = (g.size.width() + TileSize - 1) / TileSize;
    m_tileRows = (g.size.height() + TileSize - 1) / TileSize;
    m_dirty.assign(static_cast<std::size_t>(m_tileColumns) * static_cast<std::size_t>(m_tileRows), 0);
    m_valid = true;
}

void CSimFrame::ReadCars(const CSimulation& sim, std::vector<std::int8_t>& codes) const {
    std::size_t i = 0;
    for (int ux = m_units.left(); ux <= m_units.right(); ++ux) {
        for (int uy = m_units.top(); uy <= m_units.bottom(); ++uy, ++i) {
            const SimCar* car = sim.CarAt(ux, uy);
            codes[i] = static_cast<std::int8_t>(car == nullptr ? CTrafficPainter::NoCar
                                                               : CTrafficPainter::CarColourIndex(*car));
        }
    }
}

template <class F>
void CSimFrame::ForTilesOf(const QRect& r, F&& f) const {
    const QRect v = r & m_geometry.Bounds();
    if (v.isEmpty())
        return;
    const QPoint o = m_geometry.origin;
    const int c0 = (v.left() - o.x()) / TileSize;
    const int c1 = (v.right() - o.x()) / TileSize;
    const int r0 = (v.top() - o.y()) / TileSize;
    const int r1 = (v.bottom() - o.y()) / TileSize;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            f(col, row);
}

void CSimFrame::MarkDirty(const QRect& r) {
    ForTilesOf(r, [this](int col, int row) { m_dirty[static_cast<std::size_t>(row * m_tileColumns + col)] = 1; });
}

std::int8_t CSimFrame::CarCode(int ux, int uy) const {
    return m_cars[static_cast<std::size_t>(ux - m_units.left()) * static_cast<std::size_t>(m_units.height()) +
                  static_cast<std::size_t>(uy - m_units.top())];
}

QRect CSimFrame::TileRect(int col, int row) const {
    return QRect(m_geometry.origin + QPoint(col, row) * TileSize, QSize(TileSize, TileSize)) &
           m_geometry.VisiblePicture();
}

// The cars of a tile's units and of the units around whose square overhangs it.
void CSimFrame::PaintCars(CPixelCanvas& canvas, const QRect& tile) const {
    if (tile.isEmpty())
        return;
    const CTrafficPainter traffic(m_resources, m_geometry.unitSize, m_geometry.scale);
    canvas.SetClip(tile);
    traffic.ForUnits(canvas, m_units, [&](int ux, int uy) {
        const std::int8_t code = CarCode(ux, uy);
        if (code != CTrafficPainter::NoCar)
            traffic.PaintCar(canvas, ux, uy, code);
    });
}

QRegion CSimFrame::DirtyRegion() const {
    // Runs of dirty tiles, row by row: a sorted, banded list as QRegion expects it.
    std::vector<QRect> rects;
    for (int row = 0; row < m_tileRows; ++row) {
        int col = 0;
        while (col < m_tileColumns) {
            if (m_dirty[static_cast<std::size_t>(row * m_tileColumns + col)] == 0) {
                ++col;
                continue;
            }
            const int start = col;
            while (col < m_tileColumns && m_dirty[static_cast<std::size_t>(row * m_tileColumns + col)] != 0)
                ++col;
            rects.emplace_back(start * TileSize, row * TileSize, (col - start) * TileSize, TileSize);
        }
    }
    QRegion region;
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}
