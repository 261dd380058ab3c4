/*
 * Draws the simulation's arrows, lights and cars onto a pixel canvas in view pixels. Arrows and
 * cars find the units whose 10-pixel picture may reach the canvas clip through UnitsNear, then
 * walk them band by band with ForUnits, asking a callback per unit. Lights come from a list and
 * are tested against the clip one at a time. Arrow and light pictures come from the shared
 * resources at the painter's scale; cars are plain filled squares.
 */
#include "view/TrafficPainter.h"

#include "model/Direction.h"
#include "sim/TrafficSnapshot.h"
#include "view/BlendCache.h"
#include "view/PixelCanvas.h"
#include "view/ViewColours.h"
#include "view/ViewResources.h"

#include <algorithm>
#include <cstdint>

int CTrafficPainter::CarColourIndex(const SimCar& car) {
    // The assertion ties ObstacleShade to the obstacle slot of CarColours, so a shade can index
    // the colour table directly.
    static_assert(ObstacleShade == static_cast<int>(ObstacleCarColour));
    return CarShade(car);
}

// Unit bounds come from integer division by the unit size, widened by one unit before and after,
// then clamped to the grid. For example, at unit size 8 an area spanning x 20 to 40 gives left
// 20/8-1 = 1 and an exclusive right of 40/8+2 = 7, so units 1 to 6. An empty area, or one lying
// past the grid, gives an empty rectangle.
QRect CTrafficPainter::UnitsNear(const QRect& area, int unitWidth, int unitHeight) const {
    if (area.isEmpty())
        return {};
    // A unit size below 1 is read as 1, so the divisions stay defined.
    const int u = std::max(1, m_unitSize);
    // One unit of margin covers the overhang of a 10-pixel picture in an 8-pixel unit.
    const int left = std::max(0, area.left() / u - 1);
    const int top = std::max(0, area.top() / u - 1);
    const int right = std::min(unitWidth, area.right() / u + 2);
    const int bottom = std::min(unitHeight, area.bottom() / u + 2);
    if (right <= left || bottom <= top)
        return {};
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect CTrafficPainter::PictureRect(int ux, int uy) const {
    const int a = ImageOffset(m_unitSize);
    // The picture's corner is the unit's corner plus ImageOffset: 0 at unit size 10, -1 at unit
    // size 8.
    return QRect(ux * m_unitSize + a, uy * m_unitSize + a, PictureSize, PictureSize);
}

QRect CTrafficPainter::LightRect(const SimLight& light) const {
    const Offset o = DirectionOffset[static_cast<std::size_t>(Wrap4(light.direction))];
    const int a = ImageOffset(m_unitSize);
    // The picture is shifted along the light's direction by ImageOffset pixels, so at unit size 10
    // the shift is zero and the light sits right over its unit.
    return PictureRect(light.x, light.y).translated(o.dx * a, o.dy * a);
}

void CTrafficPainter::PaintArrows(CPixelCanvas& canvas, int unitWidth, int unitHeight,
                                  const std::function<int(int, int)>& arrowAt, bool blendEach) const {
    const QRect units = UnitsNear(canvas.Clip(), unitWidth, unitHeight);
    if (units.isEmpty())
        return;
    // Each heading asked once, though a unit on the edge of a band is drawn in both.
    const auto height = static_cast<std::size_t>(units.height());
    // Headings are stored column by column at (ux - left) * height + (uy - top), the same index
    // the drawing pass reads back.
    std::vector<std::int8_t> headings(static_cast<std::size_t>(units.width()) * height);
    for (int ux = units.left(); ux <= units.right(); ++ux) {
        std::int8_t* column = headings.data() + static_cast<std::size_t>(ux - units.left()) * height;
        for (int uy = units.top(); uy <= units.bottom(); ++uy) {
            const int heading = arrowAt(ux, uy);
            // Any heading outside 0..3 is kept as -1 and draws nothing.
            column[uy - units.top()] = static_cast<std::int8_t>(heading >= 0 && heading <= 3 ? heading : -1);
        }
    }
    // One blend cache per direction, indexed by heading, because ArrowUp + d is the picture of
    // direction d; the caches live only for this call.
    std::vector<CBlendCache> arrows;
    arrows.reserve(4);
    for (int d = 0; d < 4; ++d)
        arrows.emplace_back(m_resources.Picture(CViewResources::ArrowUp + d, m_scale));
    ForUnits(canvas, units, [&](int ux, int uy) {
        const int heading = headings[static_cast<std::size_t>(ux - units.left()) * height +
                                     static_cast<std::size_t>(uy - units.top())];
        if (heading < 0)
            return;
        const QRect r = PictureRect(ux, uy);
        CBlendCache& arrow = arrows[static_cast<std::size_t>(heading)];
        if (blendEach)
            canvas.Blend(arrow.Picture(), r.x(), r.y());
        else
            canvas.Blend(arrow, r.x(), r.y());
    });
}

void CTrafficPainter::PaintLight(CPixelCanvas& canvas, const SimLight& light) const {
    const QRect r = LightRect(light);
    // A light whose picture misses the clip costs no blend.
    if (!r.intersects(canvas.Clip()))
        return;
    const int index = light.green ? CViewResources::LightGreen : CViewResources::LightRed;
    canvas.Blend(m_resources.Picture(index, m_scale), r.x(), r.y());
}

void CTrafficPainter::PaintLights(CPixelCanvas& canvas, const std::vector<SimLight>& lights) const {
    for (const SimLight& light : lights)
        PaintLight(canvas, light);
}

void CTrafficPainter::PaintCar(CPixelCanvas& canvas, int ux, int uy, int colourIndex) const {
    // The index is taken modulo the table size, so 9 gives colour 2.
    canvas.Fill(PictureRect(ux, uy), CarColours[static_cast<std::size_t>(colourIndex) % CarColours.size()]);
}

void CTrafficPainter::PaintCars(CPixelCanvas& canvas, int unitWidth, int unitHeight,
                                const std::function<const SimCar*(int, int)>& carAt) const {
    ForUnits(canvas, UnitsNear(canvas.Clip(), unitWidth, unitHeight), [&](int ux, int uy) {
        // A null car from carAt leaves the unit untouched.
        if (const SimCar* car = carAt(ux, uy))
            PaintCar(canvas, ux, uy, CarColourIndex(*car));
    });
}
