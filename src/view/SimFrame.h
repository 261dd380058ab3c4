#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <vector>

class CPixelCanvas;
class CViewResources;
struct SimLight;
struct TrafficSnapshot;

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
// background with the lights and cars over it. A tick redraws only the squares of the cars and
// the discs of the lights that changed, each from the background up.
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
    // network into a canvas already filled with the window colour and clipped to a band of
    // the picture (it is called for each band in turn).
    QRegion Update(const FrameGeometry& geometry, const TrafficSnapshot& sim,
                   const BackgroundPainter& background);

    const QImage& Frame() const { return m_frame; }

    // Granularity of the part of the window said to have changed: small enough to leave out
    // most of the still cars, large enough to keep the region to a few thousand rectangles.
    static constexpr int BlockSize = 8;
    // Rows of the window drawn at a time when the whole frame is drawn.
    static constexpr int BandHeight = 32;

private:
    void RenderAll(const TrafficSnapshot& sim, const BackgroundPainter& background);
    void ReadCars(const TrafficSnapshot& sim, std::vector<std::int8_t>& codes) const;
    void IndexLights(const TrafficSnapshot& sim);
    // Draws the pixels of `r` again from the background up: the lights `lights` (indices in
    // list order, those that may meet r) and every car whose square meets r.
    void Redraw(const QRect& r, const std::vector<SimLight>& lights, const std::int32_t* lightFirst,
                const std::int32_t* lightEnd);
    void PaintCars(const QRect& r);
    // The visible lights whose picture meets `r`, in list order.
    void LightsMeeting(const QRect& r, std::vector<std::int32_t>& out) const;
    void MarkDirty(const QRect& r);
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
    std::vector<std::int8_t> m_carsRead; // kept between ticks to spare the allocation
    std::vector<std::int8_t> m_lights; // green (1) or red (0) as drawn
    // For each unit of m_units (column by column), the lights whose disc meets its car's square,
    // in list order: m_lightsOfUnit[m_lightStart[i]] to m_lightsOfUnit[m_lightStart[i + 1]].
    std::vector<std::int32_t> m_lightStart;
    std::vector<std::int32_t> m_lightsOfUnit;
    std::vector<std::int32_t> m_visibleLights; // whose disc meets the window, in list order
    std::vector<QRect> m_lightRects;           // of every light, in view pixels
    // The visible lights standing on each unit of m_units (column by column), in list order:
    // m_lightsAnchored[m_lightAnchorStart[i]] to m_lightsAnchored[m_lightAnchorStart[i + 1]].
    std::vector<std::int32_t> m_lightAnchorStart;
    std::vector<std::int32_t> m_lightsAnchored;
    std::vector<std::int32_t> m_strayLights; // visible, standing outside m_units
    // Blocks of BlockSize window pixels drawn again by the last tick, row by row.
    int m_blockColumns = 0;
    int m_blockRows = 0;
    std::vector<std::uint8_t> m_dirty;
};
