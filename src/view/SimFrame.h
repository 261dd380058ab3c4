#pragma once

#include "sim/SimTypes.h"

#include <QImage>
#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CPixelCanvas;
class CViewResources;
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
// arrows) rendered once per start, zoom, scroll or resize, and the lights and cars as last read,
// drawn over it straight into the image the window paints into. A tick draws again only the
// blocks where a car or a light changed, each from the background up, so that every changed
// pixel is written once on its way to the window.
class CSimFrame {
public:
    using BackgroundPainter = std::function<void(CPixelCanvas&)>;

    explicit CSimFrame(CViewResources& resources) : m_resources(resources) {}

    // The background must be rendered again before the next frame.
    void Invalidate() { m_valid = false; }
    bool IsCurrent(const FrameGeometry& geometry) const { return m_valid && geometry == m_geometry; }
    // Frees both images (the simulation stopped).
    void Release();

    // Reads the lights and cars of the simulation and answers the part of the window that
    // changed, in window pixels: all of it after a new background. `background` draws the
    // network into a canvas already filled with the window colour and clipped to a band of
    // the picture (it is called for each band in turn).
    QRegion Update(const FrameGeometry& geometry, const TrafficSnapshot& sim,
                   const BackgroundPainter& background);
    bool HasBackground() const { return !m_background.isNull(); }

    // Draws `region` (window pixels) of the picture as last updated into `target`, where the
    // window's top-left pixel is the device pixel `offset` (a multiple of the scale): the
    // background, the lights in list order and the cars column by column, as a whole frame.
    // `overlay`, when given, draws over each band of rows before it is written: the band's
    // image, the device pixel of the window's top-left corner in it, and the band in window pixels.
    using BandOverlay = std::function<void(QImage& band, QPoint offset, const QRect& window)>;
    // The same overlay as a tint of one opacity (TintBlend), for rows written straight to the
    // window: the tint of window row `y` across the window columns [left, left + width), one
    // premultiplied colour per device pixel (0 where none), or null where the row has none.
    using RowTint = std::function<const QRgb*(int y, int left, int width)>;
    void Paint(QImage& target, QPoint offset, const QRegion& region, const BandOverlay& overlay = {},
               const RowTint& rowTint = {}) const;
    // The same drawn into an image of the window's size, for a painter that cannot be written
    // to directly; the image is kept for the next call.
    const QImage& PaintInFrame(const QRegion& region);

    // Granularity of the part of the window said to have changed: small enough to leave out
    // most of the still cars, large enough to keep the region to a few thousand rectangles.
    static constexpr int BlockSize = 8;
    // Above this many separate pieces, a row of blocks is drawn again whole.
    static constexpr int WholeRowPieces = 16;
    // Rows of the window drawn at a time when the whole frame is drawn.
    static constexpr int BandHeight = 32;
    // Rows of the window put together at a time before they are written to the window.
    static constexpr int ComposeRows = 8;
    // With a tint, bands at least this wide (window pixels) are tinted row by row on their way
    // to the window, narrower ones in the band buffer (see Paint).
    static constexpr int TintRowsWidth = 256;

    // Puts every band together in the band buffer, lights or not (the plain way, for comparing
    // pictures).
    void SetComposeInBands(bool inBands) { m_composeInBands = inBands; }

private:
    void RenderAll(const TrafficSnapshot& sim, const BackgroundPainter& background);
    // Fills `window` (window pixels) of the background with the window colour and draws the
    // network over its part within the picture, band by band.
    void RenderBackground(const QRect& window, const BackgroundPainter& background);
    // For a geometry that differs from the last one by its origin alone, by less than the
    // window: the background still in sight moved by the scroll and the strips brought into sight
    // drawn, as a whole render at the new origin would draw them. False (nothing done) otherwise.
    bool ScrollBackground(const FrameGeometry& geometry, const BackgroundPainter& background);
    // Everything drawn over the background, read afresh for the units now in sight.
    void ReadTraffic(const TrafficSnapshot& sim);
    void ReadCars(const TrafficSnapshot& sim, std::vector<std::int8_t>& codes) const;
    void IndexLights(const TrafficSnapshot& sim);
    // Draws the lights meeting `r` (view pixels within the picture) in list order and every car
    // whose square meets r, over the background already there.
    void PaintTraffic(QImage& target, QPoint offset, const QRect& r) const;
    void PaintCars(QImage& target, QPoint offset, const QRect& r) const;
    bool NoLightMeets(const QRect& r) const;
    // Draws `band` (window pixels) of the frame row by row straight into `target`; `r` is its
    // part within the picture, which no light meets.
    // With `tint`, each row is tinted on its way.
    void ComposeBandByRows(QImage& target, QPoint offset, const QRect& band, const QRect& r,
                           const RowTint* tint = nullptr) const;
    // The visible lights whose picture meets `r`, in list order.
    void LightsMeeting(const QRect& r, std::vector<std::int32_t>& out) const;
    void MarkDirty(const QRect& r);
    // Marks the blocks of the units whose car changed between `before` and m_cars; true if any.
    bool MarkChangedUnits(const std::vector<std::int8_t>& before);
    void IndexBlocks();
    QRegion DirtyRegion() const;

    CViewResources& m_resources;
    bool m_valid = false;
    bool m_composeInBands = false;
    FrameGeometry m_geometry;
    QImage m_background;
    QImage m_frame; // only for painters that cannot be written to directly
    // A band of the picture put together in the cache before it is written out once.
    mutable QImage m_band;
    mutable std::vector<std::int32_t> m_meeting;
    // One row of the frame being put together: the car squares crossing it, 0 where none.
    mutable std::vector<QRgb> m_row;
    mutable bool m_rowHasCars = false;
    // For each unit column near the band's columns, from m_spanColumn in m_units on: the part
    // of its square within them, in device pixels from the row's left end (width 0 if none).
    struct ColumnSpan {
        int x;
        int width;
    };
    mutable std::vector<ColumnSpan> m_columnSpans;
    mutable int m_spanColumn = 0;
    // The car drawn in each of those columns for the unit rows laid out in m_row (the lowest
    // there), with room to read 16 at a time; and the same for the rows laid out next.
    mutable std::vector<std::int8_t> m_rowCodes;
    mutable std::vector<std::int8_t> m_nextCodes;
    // What m_row was laid out for: the unit rows, and the band's device columns and picture columns
    // (m_columnSpans holds for those columns).
    mutable bool m_layerValid = false;
    mutable int m_layerTop = 1;
    mutable int m_layerBottom = 0;
    mutable std::array<int, 4> m_layerColumns{};
    std::vector<SimLight> m_shownLights; // as last read
    // The units whose car may show, and for each (row by row) the colour index of the car
    // drawn there, or -1.
    QRect m_units;
    std::vector<std::int8_t> m_cars;
    std::vector<std::int8_t> m_carsRead; // kept between ticks to spare the allocation
    std::vector<std::int8_t> m_lights; // green (1) or red (0) as drawn
    std::vector<std::int32_t> m_visibleLights; // whose disc meets the window, in list order
    std::vector<QRect> m_lightRects;           // of every light, in view pixels
    // The visible lights standing on each unit of m_units (column by column), in list order:
    // m_lightsAnchored[m_lightAnchorStart[i]] to m_lightsAnchored[m_lightAnchorStart[i + 1]].
    std::vector<std::int32_t> m_lightAnchorStart;
    std::vector<std::int32_t> m_lightsAnchored;
    std::vector<std::int32_t> m_lightCursor; // scratch of IndexLights
    std::vector<std::int32_t> m_strayLights; // visible, standing outside m_units
    // Blocks of BlockSize window pixels drawn again by the last tick, row by row.
    int m_blockColumns = 0;
    int m_blockRows = 0;
    std::vector<std::uint8_t> m_dirty;
    // The blocks a unit's square meets in sight, by its column and by its row in m_units
    // (first and last; none when first > last), and one row of blocks being marked.
    std::vector<std::pair<int, int>> m_blockColumnsOfUnit;
    std::vector<std::pair<int, int>> m_blockRowsOfUnit;
    std::vector<std::uint8_t> m_blockLine;
};
