#include "view/TrafficPainter.h"

#include "model/Direction.h"
#include "view/PixelCanvas.h"
#include "view/ViewColours.h"
#include "view/ViewResources.h"

#include <algorithm>

int CTrafficPainter::CarColourIndex(const SimCar& car) {
    if (car.IsObstacle())
        return static_cast<int>(ObstacleCarColour);
    return (car.id % 6 + 6) % 6;
}

QRect CTrafficPainter::UnitsNear(const QRect& area, int unitWidth, int unitHeight) const {
    if (area.isEmpty())
        return {};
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
    return QRect(ux * m_unitSize + a, uy * m_unitSize + a, PictureSize, PictureSize);
}

QRect CTrafficPainter::LightRect(const SimLight& light) const {
    const Offset o = DirectionOffset[static_cast<std::size_t>(Wrap4(light.direction))];
    const int a = ImageOffset(m_unitSize);
    return PictureRect(light.x, light.y).translated(o.dx * a, o.dy * a);
}

void CTrafficPainter::PaintArrows(CPixelCanvas& canvas, int unitWidth, int unitHeight,
                                  const std::function<int(int, int)>& arrowAt) const {
    const SparsePicture* arrows[4];
    for (int d = 0; d < 4; ++d)
        arrows[d] = &m_resources.Picture(CViewResources::ArrowUp + d, m_scale);
    ForUnits(canvas, UnitsNear(canvas.Clip(), unitWidth, unitHeight), [&](int ux, int uy) {
        const int heading = arrowAt(ux, uy);
        if (heading < 0 || heading > 3)
            return;
        const QRect r = PictureRect(ux, uy);
        canvas.Blend(*arrows[heading], r.x(), r.y());
    });
}

void CTrafficPainter::PaintLight(CPixelCanvas& canvas, const SimLight& light) const {
    const QRect r = LightRect(light);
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
    canvas.Fill(PictureRect(ux, uy), CarColours[static_cast<std::size_t>(colourIndex) % CarColours.size()]);
}

void CTrafficPainter::PaintCars(CPixelCanvas& canvas, int unitWidth, int unitHeight,
                                const std::function<const SimCar*(int, int)>& carAt) const {
    ForUnits(canvas, UnitsNear(canvas.Clip(), unitWidth, unitHeight), [&](int ux, int uy) {
        if (const SimCar* car = carAt(ux, uy))
            PaintCar(canvas, ux, uy, CarColourIndex(*car));
    });
}
