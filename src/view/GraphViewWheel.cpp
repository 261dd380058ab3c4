#include "view/GraphView.h"

#include "view/CommandIds.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

// One notch of a common wheel, in eighths of a degree.
constexpr int Notch = 120;
constexpr int CellsPerNotch = 3;

} // namespace

// The wheel moves the picture by three cells a notch whatever the zoom (Shift: sideways);
// Ctrl+wheel zooms, the cell under the pointer staying under it.
void CGraphView::wheelEvent(QWheelEvent* event) {
    QPoint delta = event->angleDelta();
    const Qt::KeyboardModifiers mods = event->modifiers();
    event->accept();
    if (mods & Qt::ControlModifier) {
        m_zoomRest += delta.y() != 0 ? delta.y() : delta.x();
        const QPointF pointer = event->position();
        bool zoomed = false;
        while (std::abs(m_zoomRest) >= Notch) {
            const int id = m_zoomRest > 0 ? ID_VIEW_ZOOMIN : ID_VIEW_ZOOMOUT;
            m_zoomRest -= m_zoomRest > 0 ? Notch : -Notch;
            const int before = m_cellSize;
            const Point s = ScrollPosition();
            const double cellX = (pointer.x() + s.x) / before;
            const double cellY = (pointer.y() + s.y) / before;
            // Drawn once, at the new zoom and its new scroll position.
            if (!StepZoom(id) || m_cellSize == before) {
                m_zoomRest = 0;
                break;
            }
            zoomed = true;
            horizontalScrollBar()->setValue(static_cast<int>(std::lround(cellX * m_cellSize - pointer.x())));
            verticalScrollBar()->setValue(static_cast<int>(std::lround(cellY * m_cellSize - pointer.y())));
        }
        if (zoomed)
            RedrawNow();
        return;
    }
    // Some platforms turn Shift+wheel into a sideways wheel themselves.
    if ((mods & Qt::ShiftModifier) && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    m_wheelRest += delta;
    const int stepX = m_wheelRest.x() / (Notch / CellsPerNotch);
    const int stepY = m_wheelRest.y() / (Notch / CellsPerNotch);
    m_wheelRest -= QPoint(stepX, stepY) * (Notch / CellsPerNotch);
    // A wheel turned away from the user (positive) moves the picture's top into sight.
    if (stepX != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - stepX * m_cellSize);
    if (stepY != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - stepY * m_cellSize);
}
