#pragma once

#include "sim/SimTypes.h"
#include "view/PixelCanvas.h"

#include <QRect>
#include <QRgb>

#include <functional>
#include <vector>

class CViewResources;

// Draws what a running simulation adds to the circuit picture: the arrows of the background,
// the lights and the cars, each a 10 x 10 picture centred in its unit. Coordinates are view
// pixels; only what meets the canvas's clip is drawn. At unit size 8 a picture overlaps its
// neighbours by one pixel, so units just outside the clip are drawn too, in the order of the
// whole picture (column by column).
class CTrafficPainter {
public:
    static constexpr int PictureSize = 10;
    static constexpr int NoCar = -1;

    CTrafficPainter(CViewResources& resources, int unitSize, int scale)
        : m_resources(resources), m_unitSize(unitSize), m_scale(scale) {}

    // Offset of a picture inside its unit: (unit size - 10) / 2, negative below 10.
    static int ImageOffset(int unitSize) { return (unitSize - PictureSize) / 2; }
    // Index into the car colours: the obstacle colour, or the id modulo 6.
    static int CarColourIndex(const SimCar& car);

    // Units (a rectangle of unit coordinates) whose picture may reach into `area`.
    QRect UnitsNear(const QRect& area, int unitWidth, int unitHeight) const;
    QRect PictureRect(int ux, int uy) const;
    QRect LightRect(const SimLight& light) const;

    // Calls draw(ux, uy) for the units whose picture may meet the canvas's clip, so that every
    // pixel sees them column by column. The work goes in horizontal bands, each clipped to
    // itself: a band's rows stay in the cache while its columns are drawn.
    template <class Draw>
    void ForUnits(CPixelCanvas& canvas, const QRect& units, Draw&& draw) const;

    // Arrows of the units whose heading (0..3, or -1 for none) `arrowAt` gives. An arrow over
    // plain road is copied from one blended once; `blendEach` blends every one pixel by pixel
    // (the same picture, slower).
    void PaintArrows(CPixelCanvas& canvas, int unitWidth, int unitHeight,
                     const std::function<int(int, int)>& arrowAt, bool blendEach = false) const;
    void PaintLight(CPixelCanvas& canvas, const SimLight& light) const;
    // Lights in list order.
    void PaintLights(CPixelCanvas& canvas, const std::vector<SimLight>& lights) const;
    // One car square in the colour of CarColours[colourIndex].
    void PaintCar(CPixelCanvas& canvas, int ux, int uy, int colourIndex) const;
    void PaintCars(CPixelCanvas& canvas, int unitWidth, int unitHeight,
                   const std::function<const SimCar*(int, int)>& carAt) const;

    static constexpr int BandHeight = 32;

private:
    CViewResources& m_resources;
    int m_unitSize;
    int m_scale;
};

template <class Draw>
void CTrafficPainter::ForUnits(CPixelCanvas& canvas, const QRect& units, Draw&& draw) const {
    const QRect clip = canvas.Clip();
    for (int top = clip.top(); top <= clip.bottom(); top += BandHeight) {
        const QRect band = QRect(clip.left(), top, clip.width(), BandHeight) & clip;
        canvas.SetClip(band);
        const QRect near = UnitsNear(band, units.right() + 1, units.bottom() + 1) & units;
        for (int ux = near.left(); ux <= near.right(); ++ux)
            for (int uy = near.top(); uy <= near.bottom(); ++uy)
                draw(ux, uy);
    }
    canvas.SetClip(clip);
}
