#pragma once
// A region put together row by row from pieces left to right, as QRegion keeps its rectangles:
// sorted and banded. A row whose pieces have the columns of the row just above, and touch it,
// widens those downwards instead of starting a band of its own.

#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstddef>
#include <vector>

class CBandedRegion {
public:
    void BeginRow() { m_start = m_rects.size(); }
    // The pieces of one row share its top and bottom and come left to right, apart.
    void Add(const QRect& piece) { m_rects.push_back(piece); }
    void EndRow() {
        const std::size_t pieces = m_rects.size() - m_start;
        const bool same = m_hasPrevious && pieces == m_start - m_previous &&
                          m_rects[m_previous].bottom() + 1 == m_rects[m_start].top() &&
                          std::equal(m_rects.begin() + static_cast<std::ptrdiff_t>(m_start), m_rects.end(),
                                     m_rects.begin() + static_cast<std::ptrdiff_t>(m_previous),
                                     [](const QRect& a, const QRect& b) {
                                         return a.left() == b.left() && a.right() == b.right();
                                     });
        if (same) {
            const int bottom = m_rects[m_start].bottom();
            for (std::size_t k = m_previous; k < m_start; ++k)
                m_rects[k].setBottom(bottom);
            m_rects.resize(m_start);
        } else {
            m_previous = m_start;
            m_hasPrevious = pieces > 0;
        }
    }
    QRegion Region() const {
        QRegion region;
        region.setRects(m_rects.data(), static_cast<int>(m_rects.size()));
        return region;
    }

private:
    std::vector<QRect> m_rects;
    std::size_t m_start = 0;    // the current row's first piece
    std::size_t m_previous = 0; // the first piece of the last row with pieces
    bool m_hasPrevious = false;
};
