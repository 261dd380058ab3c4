#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <vector>

class CPixelCanvas;
class CSimulation;
class CViewResources;

// Where a window shows the picture: the view pixel at its top-left corner, its size in view
// pixels, device pixels per view pixel, and the size of the whole picture.
struct FrameGeometry {
    QPoint origin;
    QSize size;
    int scale = 1;
    int unitSize = 16;
    QSize picture;
    QRgb window = 0xffffffffu;

    friend bool operator==(const FrameGeometry&, const FrameGeometry&) = default;
    QRect Bounds() const { return QRect(origin, size); }
    QRect VisiblePicture() const { return Bounds() & QRect(QPoint(0, 0), picture); }
};

// The picture of a running simulation in one window: the background (the network and its
// arrows) rendered once per start, zoom, scroll or resize, and the frame, which is the
// background with the lights and cars over it. A tick redraws only the tiles of the frame where
// a light or a car changed.
class CSimFrame {
public:
    using BackgroundPainter = std::function<void(CPixelCanvas&)>;

    explicit CSimFrame(CViewResources& resources) : m_resources(resources) {}

    // The background must be rendered again before the next frame.
    void Invalidate() { m_valid = false; }
    bool IsCurrent(const FrameGeometry& geometry) const { return m_valid && geometry == m_geometry; }
    // Frees both images (the simulation stopped).
    void Release();

    // Brings the frame up to date with the simulation and answers the part of the window that
    // changed, in window pixels: all of it after a new background. `background` draws the
    // network into a canvas already filled with the window colour and clipped to the picture.
    QRegion Update(const FrameGeometry& geometry, const CSimulation& sim,
                   const BackgroundPainter& background);

    const QImage& Frame() const { return m_frame; }

    static constexpr int TileSize = 32;

private:
    void RenderAll(const CSimulation& sim, const BackgroundPainter& background);
    void ReadCars(const CSimulation& sim, std::vector<std::int8_t>& codes) const;
    template <class F>
    void ForTilesOf(const QRect& r, F&& f) const;
    void MarkDirty(const QRect& r);
    QRect TileRect(int col, int row) const;
    std::int8_t CarCode(int ux, int uy) const;
    void PaintCars(CPixelCanvas& canvas, const QRect& tile) const;
    QRegion DirtyRegion() const;

    CViewResources& m_resources;
    bool m_valid = false;
    FrameGeometry m_geometry;
    QImage m_background;
    QImage m_frame;
    // The units whose car may show, and for each (column by column) the colour index of the
    // car drawn there, or -1.
    QRect m_units;
    std::vector<std::int8_t> m_cars;
    std::vector<std::int8_t> m_lights; // green (1) or red (0) as drawn
    int m_tileColumns = 0;
    int m_tileRows = 0;
    std::vector<std::uint8_t> m_dirty;
};
