#pragma once

#include "sim/SimTypes.h"

#include <QRect>
#include <QRgb>

#include <functional>
#include <vector>

class QPainter;
class CViewResources;

// Draws what a running simulation adds to the circuit picture: the arrows of the background,
// the lights and the cars. Coordinates are view pixels; `area` is the part of the picture
// being painted (the painter is clipped to it). A picture of 10 x 10 pixels sits centred in its
// unit, so at unit size 8 it overlaps its neighbours by one pixel: units just outside `area`
// are drawn too, and in the order of the whole picture (column by column).
class CTrafficPainter {
public:
    CTrafficPainter(CViewResources& resources, int unitSize, qreal dpr)
        : m_resources(resources), m_unitSize(unitSize), m_dpr(dpr) {}

    // Offset of a 10 x 10 picture inside its unit: (unit size - 10) / 2, negative below 10.
    static int ImageOffset(int unitSize) { return (unitSize - 10) / 2; }

    // Arrows of the units whose heading (0..3, or -1 for none) `arrowAt` gives.
    void PaintArrows(QPainter& painter, const QRect& area, int unitWidth, int unitHeight,
                     const std::function<int(int, int)>& arrowAt) const;
    // Lights in list order, each pushed towards its direction.
    void PaintLights(QPainter& painter, const QRect& area, const std::vector<SimLight>& lights) const;
    // Cars as 10 x 10 squares: obstacle cars black, the others coloured by id.
    void PaintCars(QPainter& painter, const QRect& area, int unitWidth, int unitHeight,
                   const std::function<const SimCar*(int, int)>& carAt) const;

    static QRgb CarColour(const SimCar& car);

private:
    // Units (left, top, right, bottom) whose picture may reach into `area`.
    QRect UnitsNear(const QRect& area, int unitWidth, int unitHeight) const;

    CViewResources& m_resources;
    int m_unitSize;
    qreal m_dpr;
};
