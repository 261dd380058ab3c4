#include "view/BlendCache.h"

#include <QImage>

#include <algorithm>
#include <cstring>

CBlendCache::CBlendCache(const SparsePicture& picture) : m_picture(picture) {
    const std::size_t size = static_cast<std::size_t>(std::max(0, picture.width)) *
                             static_cast<std::size_t>(std::max(0, picture.height));
    m_colours.assign(size, 0);
    m_keeps.assign(size, 255);
    for (const SparsePicture::Pixel& p : picture.pixels) {
        const std::size_t i = static_cast<std::size_t>(p.y) * static_cast<std::size_t>(picture.width) +
                              static_cast<std::size_t>(p.x);
        m_colours[i] = p.colour;
        m_keeps[i] = static_cast<std::uint8_t>(p.keep);
    }
}

const QRgb* CBlendCache::Over(QRgb under) {
    for (const auto& [colour, pixels] : m_tiles)
        if (colour == under)
            return pixels.data();
    if (m_tiles.size() >= MaxColours || m_picture.width <= 0 || m_picture.height <= 0)
        return nullptr;
    // Made by the blend itself, so that the copy cannot differ from it.
    QImage tile(m_picture.width, m_picture.height, QImage::Format_RGB32);
    const auto width = static_cast<std::size_t>(m_picture.width);
    for (int y = 0; y < tile.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(tile.scanLine(y)), width, under);
    CPixelCanvas canvas(tile, QPoint(0, 0), 1);
    canvas.Blend(m_picture, 0, 0);
    std::vector<QRgb> pixels(width * static_cast<std::size_t>(m_picture.height));
    for (int y = 0; y < tile.height(); ++y)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y) * width, tile.constScanLine(y), width * sizeof(QRgb));
    m_tiles.emplace_back(under, std::move(pixels));
    return m_tiles.back().second.data();
}
