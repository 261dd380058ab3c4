/*
 * Runs the view's paste mode. BeginPaste stores the group in m_paste and shows a transparent
 * overlay widget over the viewport, whose painting is DrawPastePreview. MovePaste keeps m_pasteAt
 * centred on the pointer's cell, and PlacePaste hands the group to the document only when every
 * node passes CanPlace there. While m_paste is set, the view's mouse and Escape handlers send
 * presses to PlacePaste, RotatePaste or CancelPaste instead of the tools.
 */
#include "view/GraphView.h"

#include "model/Doc.h"
#include "view/ViewColours.h"
#include "view/ViewShell.h"

#include <QCursor>
#include <QPainter>

#include <functional>

namespace {

// Paints the group being pasted over the view's picture; the mouse goes through it.
class CPasteOverlay : public QWidget {
public:
    CPasteOverlay(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), m_paint(std::move(paint)) {
        // Mouse events pass through to the viewport, so the view's own handlers keep moving and
        // placing the group.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Nothing is filled behind the overlay, so the view's picture stays visible under the
        // painted cells.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter&)> m_paint;
};

} // namespace

void CGraphView::BeginPaste(NodeGroup group) {
    if (m_doc == nullptr || group.nodes.empty())
        return;
    // A group wider or taller than the grid could fit nowhere, so paste mode is never entered for
    // it.
    if (group.width > m_doc->m_width || group.height > m_doc->m_height) {
        if (IViewShell* shell = GetViewShell())
            shell->ShowStatusMessage(tr("Le groupe à coller est plus grand que la grille."));
        return;
    }
    m_paste = std::move(group);
    // The overlay is made once and reused: CancelPaste only hides it, and later pastes show it
    // again.
    if (m_pasteOverlay == nullptr)
        m_pasteOverlay = new CPasteOverlay(viewport(), [this](QPainter& p) { DrawPastePreview(p); });
    m_pasteOverlay->setGeometry(viewport()->rect());
    m_pasteOverlay->show();
    m_pasteOverlay->raise();
    // The group is placed under the current pointer at once, without waiting for a mouse move.
    MovePaste(ToViewPixel(viewport()->mapFromGlobal(QCursor::pos())));
}

void CGraphView::CancelPaste() {
    if (!m_paste)
        return;
    m_paste.reset();
    if (m_pasteOverlay != nullptr)
        m_pasteOverlay->hide();
}

bool CGraphView::PasteFits() const {
    if (!m_paste || m_doc == nullptr)
        return false;
    for (const CNode& n : m_paste->nodes) {
        // Each node is tested at its shifted position, and one node that cannot be placed blocks
        // the whole group.
        CNode placed = n;
        placed.m_x += m_pasteAt.x;
        placed.m_y += m_pasteAt.y;
        if (!m_doc->CanPlace(placed, false))
            return false;
    }
    return true;
}

// The group is centred on the pointer's cell.
void CGraphView::MovePaste(Point pixel) {
    const Point cell = PixelToCell(pixel);
    // Example: a group 5 wide and 4 high with the pointer in cell (10, 10) gets m_pasteAt (8, 8),
    // covering columns 8 to 12.
    m_pasteAt = {cell.x - m_paste->width / 2, cell.y - m_paste->height / 2};
    if (m_pasteOverlay != nullptr) {
        m_pasteOverlay->setGeometry(viewport()->rect());
        m_pasteOverlay->update();
    }
}

void CGraphView::PlacePaste() {
    if (!PasteFits())
        return;
    // The group is copied first, because CancelPaste resets m_paste.
    const NodeGroup group = *m_paste;
    CancelPaste();
    m_doc->PasteNodes(group.nodes, m_pasteAt.x, m_pasteAt.y);
}

void CGraphView::RotatePaste(int step) {
    // MovePaste then centres the rotated group on the pointer and repaints the overlay.
    m_paste = RotateGroup(*m_paste, step);
    MovePaste(ToViewPixel(viewport()->mapFromGlobal(QCursor::pos())));
}

// Road cells in the preview colours of the node tools: placeable or blocked.
void CGraphView::DrawPastePreview(QPainter& painter) {
    if (!m_paste)
        return;
    const NodeColourRow& colours = NodeColoursFor(PasteFits() ? PreviewPlaceable : PreviewBlocked);
    // This is a scratch grid the size of the group, in which nodes stamp their cells at their
    // group-relative positions.
    std::vector<GridCell> cells(static_cast<std::size_t>(m_paste->width) *
                                static_cast<std::size_t>(m_paste->height));
    for (const CNode& n : m_paste->nodes)
        n.Stamp(cells.data(), m_paste->width, m_paste->height);
    const Point scroll = ScrollPosition();
    const int c = m_cellSize;
    for (int y = 0; y < m_paste->height; ++y) {
        for (int x = 0; x < m_paste->width; ++x) {
            const GridCell& g = cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_paste->width) +
                                      static_cast<std::size_t>(x)];
            if ((g.flags & CellRoad) == 0)
                continue;
            // Grid pixels minus the scroll position give viewport coordinates, which is where the
            // overlay draws.
            const QRect r((m_pasteAt.x + x) * c - scroll.x, (m_pasteAt.y + y) * c - scroll.y, c, c);
            painter.fillRect(r, QColor::fromRgb(colours.fill));
        }
    }
    painter.setPen(QPen(QColor::fromRgb(colours.line), 2));
    for (const CNode& n : m_paste->nodes) {
        const Rect f = n.GetFootprint(true).Offsetted(m_pasteAt.x, m_pasteAt.y);
        // Subtracting 1 keeps the outline inside the footprint's cells.
        painter.drawRect(QRect(f.left * c - scroll.x, f.top * c - scroll.y, f.Width() * c - 1,
                               f.Height() * c - 1));
    }
}
