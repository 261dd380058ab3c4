#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

class CBlendCache;

// A picture with transparency reduced to its visible pixels, for blending many copies fast.
struct SparsePicture {
    struct Pixel {
        std::int16_t x;
        std::int16_t y;
        QRgb colour;         // premultiplied
        std::uint32_t keep;  // 255 - alpha: how much of what lies under stays
    };
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;      // row by row
    std::vector<std::uint32_t> rows; // pixels of row y: rows[y] to rows[y + 1]

    static SparsePicture From(const QImage& premultiplied);
};

// A window of the whole grid picture held in an image: view pixel `origin` is the image's
// top-left corner, and every view pixel covers scale x scale pixels of the image. Drawing is
// clipped to a rectangle of view pixels.
//
// The pictures hold tens of thousands of small rectangles, so they are written straight into the
// image's memory rather than through a painter, whose cost per call would dominate.
class CPixelCanvas {
public:
    CPixelCanvas(QImage& image, QPoint origin, int scale);

    QImage& Image() { return m_image; }
    QPoint Origin() const { return m_origin; }
    int Scale() const { return m_scale; }
    // The view pixels the image holds.
    QRect Bounds() const { return m_bounds; }

    // Drawing stays inside `clip` (view pixels) and the image.
    void SetClip(const QRect& clip) { m_clip = clip & m_bounds; }
    const QRect& Clip() const { return m_clip; }

    void Fill(int x, int y, int w, int h, QRgb colour);
    void Fill(const QRect& r, QRgb colour) { Fill(r.x(), r.y(), r.width(), r.height(), colour); }
    // The diagonal cross-hatch in `line` over `fill`; the pattern is tied to view pixel (0, 0).
    void FillHatch(int x, int y, int w, int h, QRgb fill, QRgb line);
    // A picture with transparency (`scale` times its logical size) at view pixel (x, y).
    void Blend(const SparsePicture& picture, int x, int y);
    // The same, copied from the cache where the pixels under it are all one colour.
    void Blend(CBlendCache& cache, int x, int y);
    // The same view pixels of another image of this canvas's geometry.
    void CopyFrom(const QImage& source, const QRect& r);
    // The pixels under a view rectangle (inside the image), and putting them back.
    QImage Save(const QRect& r) const;
    void Restore(const QImage& saved, const QRect& r);

private:
    // The device rectangle of a view rectangle clipped to the clip; empty when nothing is left.
    QRect Device(const QRect& r) const;
    QRgb* Row(int y) { return reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride); }

    QImage& m_image;
    uchar* m_bits;
    qsizetype m_stride;
    QPoint m_origin;
    int m_scale;
    QRect m_bounds;
    QRect m_clip;
};
