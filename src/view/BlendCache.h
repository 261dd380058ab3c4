#pragma once

#include "view/PixelCanvas.h"

#include <QRgb>

#include <cstdint>
#include <vector>

// A picture with transparency, and for each of its pixels the last pixel it was blended over
// and the result. The same picture drawn over plain road, or over the same overlap of a
// neighbour, meets the same pixels again and again: a comparison and a copy then stand for the
// blend.
class CBlendCache {
public:
    explicit CBlendCache(const SparsePicture& picture);

    const SparsePicture& Picture() const { return m_picture; }
    // Picture().width pixels a row: the premultiplied colour, and how much of what lies under
    // stays (255 where the picture is transparent).
    const QRgb* Colours() const { return m_colours.data(); }
    const std::uint8_t* Keeps() const { return m_keeps.data(); }
    // For each row, its first and last visible pixel (first > last for a row with none).
    struct Span {
        int first;
        int last;
    };
    const Span* Spans() const { return m_spans.data(); }
    // The pixel last blended at each place (never a pixel of an opaque image at first), and
    // what it gave.
    QRgb* Under() { return m_under.data(); }
    QRgb* Result() { return m_result.data(); }

private:
    const SparsePicture& m_picture;
    std::vector<QRgb> m_colours;
    std::vector<std::uint8_t> m_keeps;
    std::vector<Span> m_spans;
    std::vector<QRgb> m_under;
    std::vector<QRgb> m_result;
};
