#include "view/TrafficPainter.h"

#include "model/Direction.h"
#include "view/ViewColours.h"
#include "view/ViewResources.h"

#include <QPainter>

#include <algorithm>

QRgb CTrafficPainter::CarColour(const SimCar& car) {
    if (car.IsObstacle())
        return CarColours[ObstacleCarColour];
    return CarColours[static_cast<std::size_t>(car.id % 6 + 6) % 6];
}

QRect CTrafficPainter::UnitsNear(const QRect& area, int unitWidth, int unitHeight) const {
    const int u = std::max(1, m_unitSize);
    // One unit of margin covers the overlap of a 10-pixel picture in an 8-pixel unit.
    const int left = std::max(0, area.left() / u - 1);
    const int top = std::max(0, area.top() / u - 1);
    const int right = std::min(unitWidth, area.right() / u + 2);
    const int bottom = std::min(unitHeight, area.bottom() / u + 2);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CTrafficPainter::PaintArrows(QPainter& painter, const QRect& area, int unitWidth,
                                  int unitHeight, const std::function<int(int, int)>& arrowAt) const {
    const int u = m_unitSize;
    const int a = ImageOffset(u);
    const QRect units = UnitsNear(area, unitWidth, unitHeight);
    for (int ux = units.left(); ux <= units.right(); ++ux) {
        for (int uy = units.top(); uy <= units.bottom(); ++uy) {
            const int heading = arrowAt(ux, uy);
            if (heading < 0 || heading > 3)
                continue;
            painter.drawImage(QPoint(ux * u + a, uy * u + a),
                              m_resources.Image(CViewResources::ArrowUp + heading, m_dpr));
        }
    }
}

void CTrafficPainter::PaintLights(QPainter& painter, const QRect& area,
                                  const std::vector<SimLight>& lights) const {
    const int u = m_unitSize;
    const int a = ImageOffset(u);
    const QImage& red = m_resources.Image(CViewResources::LightRed, m_dpr);
    const QImage& green = m_resources.Image(CViewResources::LightGreen, m_dpr);
    const QRect reach = area.adjusted(-CViewResources::ImageSize, -CViewResources::ImageSize, 0, 0);
    for (const SimLight& light : lights) {
        const Offset o = DirectionOffset[static_cast<std::size_t>(Wrap4(light.direction))];
        const QPoint at(light.x * u + a + o.dx * a, light.y * u + a + o.dy * a);
        if (!reach.contains(at))
            continue;
        painter.drawImage(at, light.green ? green : red);
    }
}

void CTrafficPainter::PaintCars(QPainter& painter, const QRect& area, int unitWidth,
                                int unitHeight,
                                const std::function<const SimCar*(int, int)>& carAt) const {
    const int u = m_unitSize;
    const int a = ImageOffset(u);
    const QRect units = UnitsNear(area, unitWidth, unitHeight);
    for (int ux = units.left(); ux <= units.right(); ++ux) {
        for (int uy = units.top(); uy <= units.bottom(); ++uy) {
            const SimCar* car = carAt(ux, uy);
            if (car == nullptr)
                continue;
            painter.fillRect(ux * u + a, uy * u + a, 10, 10, QColor::fromRgb(CarColour(*car)));
        }
    }
}
