#include "view/GraphView.h"

#include "model/Doc.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/ViewResources.h"
#include "view/ViewShell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <utility>

// --- Qt events ----------------------------------------------------------------------------------

void CGraphView::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_paste) {
        if (event->button() == Qt::LeftButton)
            PlacePaste();
        else if (event->button() == Qt::RightButton)
            RotatePaste(1);
        event->accept();
        return;
    }
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (event->button() == Qt::LeftButton) {
        m_leftPressSeen = true;
        UpdateCursor(point, event->buttons());
        OnLButtonDown(ctrl, point);
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown();
    }
    event->accept();
}

// The second press of a quick pair arrives as a double-click: it is a press like any other.
void CGraphView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CGraphView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // A button held down since before this view saw it pressed drags nothing.
    const bool leftDown = event->buttons().testFlag(Qt::LeftButton) && m_leftPressSeen;
    if (m_paste) {
        MovePaste(ToViewPixel(point));
        event->accept();
        return;
    }
    if (m_pending) {
        // The press becomes a drag once the pointer leaves the drag distance.
        if (!leftDown)
            ResolvePendingClick(false);
        else if ((point - m_pending->client).manhattanLength() >= QApplication::startDragDistance())
            ResolvePendingClick(true);
        else
            return;
    }
    if (m_pressDismissed)
        return;
    if (!m_captured)
        UpdateCursor(point, event->buttons());
    OnMouseMove(ctrl, leftDown, point);
    event->accept();
}

void CGraphView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // Only the release of a press this view saw ends a click, a band or a move.
    if (!std::exchange(m_leftPressSeen, false))
        return;
    if (m_pending) {
        // A click: the release belongs to the press and goes no further.
        ResolvePendingClick(false);
        return;
    }
    m_captured = false;
    if (m_pressDismissed) {
        m_pressDismissed = false;
        return;
    }
    OnLButtonUp(event->modifiers().testFlag(Qt::ControlModifier), event->position().toPoint());
    // A band whose release was not handled (the simulation started meanwhile) goes too.
    if (m_band)
        SetBand(std::nullopt);
    event->accept();
}

void CGraphView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_paste) {
        CancelPaste();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_pending) {
        ResolvePendingClick(false);
        m_pressDismissed = true;
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// --- Handlers -----------------------------------------------------------------------------------

// While the simulation runs only the hand works with the left button.
bool CGraphView::LeftButtonBlocked() const {
    return m_sim.m_running && m_tools.currentTool != ID_TOOL_HAND;
}

void CGraphView::OnLButtonDown(bool ctrl, const QPoint& point) {
    if (m_doc == nullptr)
        return;
    if (LeftButtonBlocked()) {
        if (IViewShell* shell = GetViewShell())
            shell->ShowStatusMessage(tr("Arrêtez la simulation pour modifier le circuit."));
        return;
    }
    m_lastMouse = point;
    const Point p = ToViewPixel(point);
    const Point cell = PixelToCell(p);
    switch (m_tools.currentTool) {
    case ID_TOOL_HAND:
        m_captured = true;
        break;
    case ID_TOOL_SELECT:
        // Whether this is a click or a drag is known only when the pointer moves far enough or
        // the button comes up.
        m_pending = PendingPress{point, p, cell, ctrl};
        m_pressDismissed = false;
        return;
    case ID_TOOL_ROADEND:
    case ID_TOOL_TURN:
    case ID_TOOL_TJUNCTION:
    case ID_TOOL_CROSSROAD:
        if (m_preview.m_state == PreviewPlaceable && m_preview.m_type != NoNode)
            m_doc->AddNode(m_preview);
        break;
    case ID_TOOL_STRAIGHT:
        m_preview.m_x = cell.x;
        m_preview.m_y = cell.y;
        m_captured = true;
        break;
    default:
        break;
    }
    OnMouseMove(ctrl, true, point);
}

void CGraphView::ResolvePendingClick(bool drag) {
    const PendingPress press = *m_pending;
    m_pending.reset();
    if (m_doc == nullptr || LeftButtonBlocked())
        return;
    const GridCell* g = m_doc->GetCell(press.cell.x, press.cell.y);
    const bool onSelected = g != nullptr && g->node != nullptr && g->node->m_state != Unselected;
    // A drag from a selected node keeps the selection so that it can be moved.
    if (!press.ctrl && !(drag && onSelected))
        m_doc->SetAllSelected(Unselected);
    if (g != nullptr && (g->flags & CellRoad) != 0 && g->node != nullptr) {
        m_doc->SelectNode(g->node, press.ctrl);
        m_doc->UpdateAllViews(HintRedraw);
        m_doc->NotifySelectionChanged();
    }
    if (!drag)
        return;
    m_movingSelection = g != nullptr && (g->flags & CellRoad) != 0;
    m_dragStart = press.pixel;
    m_moveOffset = {0, 0};
    m_drag = m_doc->BeginDrag();
    m_captured = true;
    OnMouseMove(press.ctrl, true, press.client);
}

void CGraphView::OnMouseMove(bool ctrl, bool leftDown, const QPoint& point) {
    (void)ctrl;
    if (LeftButtonBlocked() || m_doc == nullptr)
        return;
    const Point p = ToViewPixel(point);
    switch (m_tools.currentTool) {
    case ID_TOOL_HAND:
        if (leftDown) {
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + m_lastMouse.x() - point.x());
            verticalScrollBar()->setValue(verticalScrollBar()->value() + m_lastMouse.y() - point.y());
        }
        break;
    case ID_TOOL_SELECT:
        if (leftDown) {
            if (m_movingSelection) {
                MoveSelectionTo(p);
            } else {
                const Rect band = Rect{m_dragStart.x, m_dragStart.y, p.x, p.y}.Normalized();
                SetBand(QRect(band.left, band.top, band.Width(), band.Height()) &
                        QRect(0, 0, m_pixelWidth, m_pixelHeight));
            }
        }
        break;
    case ID_TOOL_ROADEND:
    case ID_TOOL_TURN:
    case ID_TOOL_TJUNCTION:
    case ID_TOOL_CROSSROAD:
    case ID_TOOL_STRAIGHT:
        MovePreview(leftDown, p);
        break;
    default:
        break;
    }
    m_lastMouse = point;
}

// The selection follows the pointer by whole cells, measured from the press; a shift where some
// selected node does not fit is not made.
void CGraphView::MoveSelectionTo(Point pixel) {
    const int c = m_cellSize;
    const Offset delta{(pixel.x - m_dragStart.x) / c, (pixel.y - m_dragStart.y) / c};
    if (delta == m_moveOffset)
        return;
    if (m_doc->MoveSelection(delta.dx - m_moveOffset.dx, delta.dy - m_moveOffset.dy, m_drag))
        m_moveOffset = delta;
}

void CGraphView::MovePreview(bool leftDown, Point pixel) {
    const int c = m_cellSize;
    const Point cell = PixelToCell(pixel);
    const int half = c / 2;
    // The pointer's offset from the centre of its cell.
    const int ox = pixel.x % c - half;
    const int oy = pixel.y % c - half;
    if (m_tools.currentTool == ID_TOOL_STRAIGHT) {
        if (!leftDown) {
            m_preview.m_x = cell.x;
            m_preview.m_y = cell.y;
        }
        m_preview.DragTo(cell.x, cell.y, ox, oy);
    } else {
        m_preview.m_x = cell.x;
        m_preview.m_y = cell.y;
        if (m_preview.GetExtent(true) == Size{0, 0})
            m_preview.OrientTowards(ox, oy);
        if (m_tools.currentTool == ID_TOOL_TJUNCTION || m_tools.currentTool == ID_TOOL_CROSSROAD) {
            --m_preview.m_x;
            --m_preview.m_y;
        }
    }
    m_preview.m_state = m_doc->CanPlace(m_preview, false) ? PreviewPlaceable : PreviewBlocked;
    RedrawPreview();
}

void CGraphView::OnLButtonUp(bool ctrl, const QPoint& point) {
    if (LeftButtonBlocked() || m_doc == nullptr)
        return;
    m_captured = false;
    switch (m_tools.currentTool) {
    case ID_TOOL_SELECT:
        if (!m_movingSelection)
            SelectByBand(ctrl, ToViewPixel(point));
        break;
    case ID_TOOL_STRAIGHT:
        if (m_preview.m_type != NoNode)
            m_doc->AddNode(m_preview);
        break;
    default:
        break;
    }
}

void CGraphView::SelectByBand(bool ctrl, Point q) {
    m_band.reset();
    if (!ctrl)
        m_doc->SetAllSelected(Unselected);
    const Rect picture{0, 0, m_pixelWidth, m_pixelHeight};
    const Rect r = Rect{m_dragStart.x, m_dragStart.y, q.x, q.y}.Normalized();
    const int c = m_cellSize;
    if (r.IsEmpty()) {
        // No band: a click at the release point, where a covered cell without road counts too.
        if (picture.Contains(q)) {
            const Point cell = PixelToCell(q);
            if (const GridCell* g = m_doc->GetCell(cell.x, cell.y); g != nullptr && g->node != nullptr) {
                m_doc->SelectNode(g->node, ctrl);
                m_doc->NotifySelectionChanged();
            }
        }
    } else if (const Rect band = r.Intersected(picture); !band.IsEmpty()) {
        // A node is caught by the top-left corner of any of its cells inside the band.
        m_doc->SelectNodesInCells({(band.left + c - 1) / c, (band.top + c - 1) / c,
                                   band.right / c + 1, band.bottom / c + 1});
        m_doc->NotifySelectionChanged();
    }
    // Every view shows the band's selection at once.
    m_doc->UpdateAllViews(HintRedraw);
}

void CGraphView::OnRButtonDown() {
    if (m_tools.currentTool == ID_TOOL_TJUNCTION)
        OnRotate(ID_ROTATE_RIGHT);
}

void CGraphView::UpdateCursor(const QPoint& point, Qt::MouseButtons buttons) {
    if (m_tools.currentTool == ID_TOOL_HAND && buttons.testFlag(Qt::LeftButton)) {
        viewport()->setCursor(CViewResources::Instance().HandCursor(devicePixelRatioF()));
        return;
    }
    if (m_tools.currentTool == ID_TOOL_SELECT && !m_sim.m_running && m_doc != nullptr) {
        const Point cell = PixelToCell(ToViewPixel(point));
        const GridCell* g = m_doc->GetCell(cell.x, cell.y);
        if (g != nullptr && (g->flags & CellRoad) != 0 && g->node != nullptr &&
            g->node->m_state != Unselected) {
            viewport()->setCursor(Qt::SizeAllCursor);
            return;
        }
    }
    viewport()->unsetCursor();
}
