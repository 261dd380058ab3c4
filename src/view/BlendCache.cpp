/*
 * Fills flat tables, one entry per place (y * width + x), from a sparse picture. Each place starts
 * transparent, with colour 0 and keep 255, and then each listed pixel writes its own colour and
 * keep.
 */
#include "view/BlendCache.h"

#include <algorithm>

CBlendCache::CBlendCache(const SparsePicture& picture) : m_picture(picture) {
    const std::size_t size = static_cast<std::size_t>(std::max(0, picture.width)) *
                             static_cast<std::size_t>(std::max(0, picture.height));
    m_colours.assign(size, 0);
    m_keeps.assign(size, 255);
    // Transparent black: what no opaque pixel is.
    m_under.assign(size, 0);
    m_result.assign(size, 0);
    // Span{1, 0} has first > last, which marks a row with no visible pixel. A row whose index
    // range is empty keeps it: if rows[3] == rows[4], row 3 stays {1, 0}.
    m_spans.assign(static_cast<std::size_t>(std::max(0, picture.height)), Span{1, 0});
    for (std::size_t row = 0; row < m_spans.size(); ++row) {
        const std::uint32_t first = picture.rows[row];
        const std::uint32_t end = picture.rows[row + 1];
        if (first != end)
            m_spans[row] = {picture.pixels[first].x, picture.pixels[end - 1].x};
    }
    for (const SparsePicture::Pixel& p : picture.pixels) {
        const std::size_t i = static_cast<std::size_t>(p.y) * static_cast<std::size_t>(picture.width) +
                              static_cast<std::size_t>(p.x);
        m_colours[i] = p.colour;
        m_keeps[i] = static_cast<std::uint8_t>(p.keep);
    }
}
