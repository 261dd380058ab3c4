#pragma once

#include "view/PixelCanvas.h"

#include <QRgb>

#include <cstdint>
#include <utility>
#include <vector>

// A picture with transparency blended once over each plain colour it meets: where a row of
// the pixels it covers holds one colour, a copy of that row gives what the blend would, at the
// price of a row copy instead of a blend per pixel.
class CBlendCache {
public:
    explicit CBlendCache(const SparsePicture& picture);

    const SparsePicture& Picture() const { return m_picture; }
    // The picture in full, Picture().width pixels a row: its premultiplied colour and how much
    // of what lies under stays (255 where it is transparent).
    const QRgb* Colours() const { return m_colours.data(); }
    const std::uint8_t* Keeps() const { return m_keeps.data(); }
    // The picture blended over `under`, Picture().width pixels a row; null once too many
    // colours have been seen (the caller blends then).
    const QRgb* Over(QRgb under);

    // A square over plain road in a few colours at most: more means a picture that is not.
    static constexpr std::size_t MaxColours = 8;

private:
    const SparsePicture& m_picture;
    std::vector<QRgb> m_colours;
    std::vector<std::uint8_t> m_keeps;
    std::vector<std::pair<QRgb, std::vector<QRgb>>> m_tiles;
};
