#include "view/GraphView.h"

#include "model/CommandIds.h"
#include "model/Doc.h"
#include "view/TrafficPainter.h"
#include "view/ViewResources.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

} // namespace

// The part of the picture inside the window, in view pixels.
QRect CGraphView::VisiblePicture() const {
    const Point s = ScrollPosition();
    const QRect client(QPoint(s.x, s.y), viewport()->size());
    return client & QRect(0, 0, m_pixelWidth, m_pixelHeight);
}

void CGraphView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    OnDraw(painter, event->rect());
}

void CGraphView::OnDraw(QPainter& painter, const QRect& exposed) {
    const Point s = ScrollPosition();
    const QRect area = exposed.translated(s.x, s.y) & QRect(0, 0, m_pixelWidth, m_pixelHeight);

    if (m_sim.m_running && m_sim.m_sim.IsBuilt()) {
        if (m_backgroundDirty || m_background.isNull() || m_backgroundScroll != s ||
            m_background.deviceIndependentSize().toSize() != viewport()->size())
            RenderBackground();
        painter.drawImage(exposed, m_background, QRectF(exposed.topLeft() * m_background.devicePixelRatio(),
                                                         exposed.size() * m_background.devicePixelRatio()));
        if (!area.isEmpty()) {
            painter.save();
            painter.translate(-s.x, -s.y);
            painter.setClipRect(area);
            DrawTraffic(painter, area);
            painter.restore();
        }
        return;
    }

    if (!m_background.isNull())
        m_background = QImage();
    painter.fillRect(exposed, viewport()->palette().color(QPalette::Base));
    if (!area.isEmpty()) {
        painter.save();
        painter.translate(-s.x, -s.y);
        painter.setClipRect(area);
        DrawNetwork(painter, area, false);
        painter.restore();
    }
    DrawBand(painter);
}

void CGraphView::DrawNetwork(QPainter& painter, const QRect& area, bool simBackground) {
    if (m_doc == nullptr)
        return;
    // The hatch of road ends keeps to the picture, not to the window.
    painter.setBrushOrigin(0, 0);
    if (m_showGrid)
        m_painter.DrawGridDots(painter, area, m_pixelWidth, m_pixelHeight);
    const Rect cells = m_painter.CellsMeeting(area, m_doc->m_width, m_doc->m_height);
    if (!cells.IsEmpty() &&
        m_doc->m_grid.size() == static_cast<std::size_t>(m_doc->m_width) * static_cast<std::size_t>(m_doc->m_height))
        m_painter.DrawCellRange(painter, m_doc->m_grid.data(), m_doc->m_width, {0, 0}, cells,
                                simBackground);

    if (simBackground) {
        const CSimulation& sim = m_sim.m_sim;
        if (!sim.IsBuilt())
            return;
        const CTrafficPainter traffic(CViewResources::Instance(), m_unitSize,
                                      painter.device()->devicePixelRatioF());
        traffic.PaintArrows(painter, area, sim.UnitWidth(), sim.UnitHeight(),
                            [&sim](int ux, int uy) { return sim.ArrowHeading(ux, uy); });
        return;
    }
    if (m_showErrors)
        m_painter.DrawErrors(painter, m_doc->m_errors, area);
    if (IsNodeTool(g_currentTool) && m_preview.m_type != NoNode)
        DrawPreview(painter, area);
}

void CGraphView::DrawPreview(QPainter& painter, const QRect& area) {
    const Rect r = m_preview.GetFootprint(true).Intersected(m_doc->GetGridRect());
    if (r.IsEmpty() || !ToQRect(CellRectToPixels(r)).intersects(area))
        return;
    // Stamp a copy moved to the origin into a grid of the footprint's size: the cells that lie
    // outside the document's grid are skipped as they would be in a grid of its size.
    CNode shifted = m_preview;
    shifted.m_x -= r.left;
    shifted.m_y -= r.top;
    m_scratchGrid.assign(static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height()),
                         GridCell{});
    shifted.Stamp(m_scratchGrid.data(), r.Width(), r.Height());
    m_painter.DrawCellRange(painter, m_scratchGrid.data(), r.Width(), {r.left, r.top}, r, false);
}

void CGraphView::RenderBackground() {
    const qreal dpr = viewport()->devicePixelRatioF();
    const QSize size = viewport()->size();
    if (m_background.isNull() || m_background.deviceIndependentSize().toSize() != size ||
        !qFuzzyCompare(m_background.devicePixelRatio(), dpr)) {
        m_background = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
        m_background.setDevicePixelRatio(dpr);
    }
    m_background.fill(viewport()->palette().color(QPalette::Base));
    const Point s = ScrollPosition();
    const QRect area = VisiblePicture();
    if (!area.isEmpty()) {
        QPainter painter(&m_background);
        painter.translate(-s.x, -s.y);
        painter.setClipRect(area);
        DrawNetwork(painter, area, true);
    }
    m_backgroundScroll = s;
    m_backgroundDirty = false;
}

void CGraphView::DrawTraffic(QPainter& painter, const QRect& area) {
    const CSimulation& sim = m_sim.m_sim;
    const CTrafficPainter traffic(CViewResources::Instance(), m_unitSize,
                                  painter.device()->devicePixelRatioF());
    traffic.PaintLights(painter, area, sim.Lights());
    traffic.PaintCars(painter, area, sim.UnitWidth(), sim.UnitHeight(),
                      [&sim](int ux, int uy) { return sim.CarAt(ux, uy); });
}

// The rubber band: a dotted frame inverting what lies under it, like a focus rectangle.
void CGraphView::DrawBand(QPainter& painter) {
    if (!m_band || m_band->isEmpty())
        return;
    const Point s = ScrollPosition();
    const QRect r = m_band->translated(-s.x, -s.y);
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(Qt::black, 0);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}
