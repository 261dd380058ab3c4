#include "view/GraphView.h"

#include "model/Doc.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/PixelCanvas.h"
#include "view/TrafficPainter.h"
#include "view/ViewResources.h"

#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>

#include <cstring>

namespace {

bool SamePreview(const std::optional<CNode>& a, const std::optional<CNode>& b) {
    if (!a || !b)
        return !a && !b;
    return a->m_type == b->m_type && a->m_x == b->m_x && a->m_y == b->m_y &&
           a->m_orientation == b->m_orientation && a->m_length == b->m_length &&
           a->m_state == b->m_state;
}

void Blit(QPainter& painter, const QRect& exposed, const QImage& frame, int scale) {
    painter.drawImage(QRectF(exposed), frame,
                      QRectF(QPointF(exposed.topLeft()) * scale, QSizeF(exposed.size()) * scale));
}

// The image the painter draws into (the window's backing store, or the picture of a grab), and
// the device pixel of the window's top-left corner, when the picture can be written there
// directly: the painter is a raster one that only moves and scales, unclipped, onto an image of
// the frame's layout. A tick's region holds thousands of small rectangles, and a painter copy
// for each, or one clipped to them all, costs several times the pixels themselves.
QImage* DirectTarget(QPainter& painter, int scale, QPoint& offset) {
    QPaintEngine* engine = painter.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Raster || painter.hasClipping())
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    const QTransform t = painter.deviceTransform();
    const int dx = qRound(t.dx());
    const int dy = qRound(t.dy());
    if (t.type() > QTransform::TxScale || t.m11() != scale || t.m22() != scale || dx != t.dx() || dy != t.dy() ||
        dx % scale != 0 || dy % scale != 0)
        return nullptr;
    offset = QPoint(dx, dy);
    return image;
}

void PaintSimulation(QPainter& painter, const QRegion& exposed, CSimFrame& frame, int scale,
                     const CSimFrame::BandOverlay& overlay, const CSimFrame::RowTint& rowTint) {
    QPoint offset;
    if (QImage* target = DirectTarget(painter, scale, offset)) {
        frame.Paint(*target, offset, exposed, overlay, rowTint);
        return;
    }
    const QImage& picture = frame.PaintInFrame(exposed);
    for (const QRect& r : exposed)
        Blit(painter, r, picture, scale);
}

} // namespace

FrameGeometry CGraphView::CurrentGeometry() const {
    const Point s = ScrollPosition();
    FrameGeometry g;
    g.origin = QPoint(s.x, s.y);
    g.size = viewport()->size();
    g.scale = std::max(1, qRound(viewport()->devicePixelRatioF()));
    g.unitSize = m_unitSize;
    g.picture = QSize(m_pixelWidth, m_pixelHeight);
    g.window = viewport()->palette().color(QPalette::Base).rgb();
    return g;
}

void CGraphView::WantCounters(const FrameGeometry& g) {
    // A margin of a quarter of the window on each side: a scroll of a few cells between the
    // copy and the drawing finds its units there.
    const int u = std::max(1, g.unitSize);
    const QRect visible = g.VisiblePicture();
    const int width = visible.width() / u + 1;
    const int height = visible.height() / u + 1;
    const std::lock_guard lock(m_counterMutex);
    CounterRequest& r = m_counterRequest;
    r.whole = false;
    r.field = m_heatmap.IsOn();
    r.which = CHeatmapOverlay::FieldOf(m_heatmap.Measure());
    r.x0 = visible.left() / u - width / 4;
    r.y0 = visible.top() / u - height / 4;
    r.x1 = visible.right() / u + 1 + width / 4;
    r.y1 = visible.bottom() / u + 1 + height / 4;
}

void CGraphView::SetOverviewRoads(std::pair<std::size_t, std::size_t> roads) {
    const std::lock_guard lock(m_counterMutex);
    m_counterRequest.firstRoad = roads.first;
    m_counterRequest.lastRoad = roads.second;
}

void CGraphView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    OnDraw(painter, event->region());
}

void CGraphView::OnDraw(QPainter& painter, const QRegion& exposed) {
    const FrameGeometry g = CurrentGeometry();
    if (m_sim.m_running && m_sim.m_sim.IsBuilt()) {
        if (!m_simFrame.IsCurrent(g))
            m_simFrame.Update(g, m_sim.Traffic(), [this](CPixelCanvas& c) { DrawNetwork(c, true); });
        if (m_heatmap.IsOn()) {
            WantCounters(g);
            // Units scrolled into sight beyond the copy's rectangle: taken now when no tick is
            // under way, else drawn with the next tick's copy.
            const QRect visible = g.VisiblePicture();
            const int u = std::max(1, g.unitSize);
            const CounterCopy& copy = m_sim.Traffic().counter;
            const bool covered =
                visible.isEmpty() ||
                copy.Covers(visible.left() / u, visible.top() / u,
                            std::min(visible.right() / u + 1, m_sim.m_sim.UnitWidth()),
                            std::min(visible.bottom() / u + 1, m_sim.m_sim.UnitHeight()));
            if (!covered && !m_sim.TickInFlight())
                m_sim.RefreshTraffic();
            else if (!covered)
                m_heatmapShort = true;
        }
        // The heatmap is blended into each band of the picture while it is at hand, when the
        // window's pixels can be written directly; otherwise the painter draws it over them.
        CSimFrame::BandOverlay tint;
        CSimFrame::RowTint rowTint;
        const bool heatmap = m_heatmap.IsOn() && m_heatmap.BeginTint(g, m_sim.m_sim, m_sim.Traffic());
        QPoint offset;
        const bool direct = DirectTarget(painter, g.scale, offset) != nullptr;
        if (heatmap && direct) {
            tint = [this](QImage& band, QPoint at, const QRect& window) { m_heatmap.Tint(band, at, window); };
            rowTint = [this](int y, int left, int width) { return m_heatmap.TintRow(y, left, width); };
        }
        PaintSimulation(painter, exposed, m_simFrame, g.scale, tint, rowTint);
        if (heatmap && direct) {
            // A tick keeps the legend's count (the slices bring it up to date); any other paint
            // that draws the legend whole shows the copy's.
            const QFontMetrics metrics = viewport()->fontMetrics();
            const std::int64_t current = m_sim.Traffic().counter.elapsed;
            std::int64_t shown = m_legendCount.value_or(current);
            if (!m_tickPaint && shown != current) {
                const QRegion both = QRegion(m_heatmap.LegendArea(metrics, g, m_sim.Traffic(), shown)) +
                                     m_heatmap.LegendArea(metrics, g, m_sim.Traffic(), current);
                if ((both - exposed).isEmpty())
                    shown = current;
            }
            m_legendCount = shown;
            m_heatmap.PaintLegendOver(painter, exposed, metrics, shown);
        } else if (heatmap) {
            m_heatmap.Paint(painter, g, m_sim.m_sim, m_sim.Traffic());
        }
        return;
    }
    if (m_simFrame.HasBackground()) {
        m_simFrame.Release();
        m_arrowHeadings = {};
    }
    if (!EditFrameCurrent())
        RenderEditFrame(g);
    else
        SyncPreview();
    for (const QRect& r : exposed)
        Blit(painter, r, m_editFrame, g.scale);
    DrawBand(painter);
}

void CGraphView::DrawNetwork(CPixelCanvas& canvas, bool simBackground) {
    if (m_doc == nullptr)
        return;
    if (m_showGrid)
        m_painter.DrawGridDots(canvas, m_pixelWidth, m_pixelHeight);
    // A grid being reallocated may not have its cells yet.
    const Rect cells = m_painter.CellsMeeting(canvas.Clip(), m_doc->m_width, m_doc->m_height);
    if (!cells.IsEmpty() && m_doc->m_grid.size() == static_cast<std::size_t>(m_doc->m_width) *
                                                        static_cast<std::size_t>(m_doc->m_height))
        m_painter.DrawCellRange(canvas, m_doc->m_grid.data(), m_doc->m_width, {0, 0}, cells,
                                simBackground);
    if (simBackground) {
        const CSimulation& sim = m_sim.m_sim;
        if (!sim.IsBuilt())
            return;
        const CTrafficPainter traffic(CViewResources::Instance(), m_unitSize, canvas.Scale());
        const int width = sim.UnitWidth();
        const std::size_t units = static_cast<std::size_t>(width) * static_cast<std::size_t>(sim.UnitHeight());
        constexpr std::int8_t Unknown = -2;
        if (m_arrowHeadings.size() != units)
            m_arrowHeadings.assign(units, Unknown);
        traffic.PaintArrows(canvas, width, sim.UnitHeight(), [this, &sim, width](int ux, int uy) {
            std::int8_t& heading = m_arrowHeadings[static_cast<std::size_t>(uy) * static_cast<std::size_t>(width) +
                                                   static_cast<std::size_t>(ux)];
            if (heading == Unknown)
                heading = static_cast<std::int8_t>(sim.ArrowHeading(ux, uy));
            return int{heading};
        });
    } else if (m_showErrors) {
        m_painter.DrawErrors(canvas, m_doc->m_errors);
    }
}

bool CGraphView::EditFrameCurrent() const {
    return !m_networkDirty && !m_editFrame.isNull() && m_editGeometry == CurrentGeometry();
}

void CGraphView::RenderEditFrame(const FrameGeometry& g) {
    const QSize device = g.size * g.scale;
    if (m_editFrame.size() != device)
        m_editFrame = QImage(device, QImage::Format_RGB32);
    m_editFrame.fill(g.window);
    CPixelCanvas canvas(m_editFrame, g.origin, g.scale);
    canvas.SetClip(g.VisiblePicture());
    DrawNetwork(canvas, false);
    m_editGeometry = g;
    m_networkDirty = false;
    m_drawnPreview.reset();
    m_underPreviewRect = {};
    SyncPreview();
}

QRect CGraphView::SyncPreview() {
    std::optional<CNode> wanted;
    if (IsNodeTool(m_tools.currentTool) && m_preview.m_type != NoNode)
        wanted = m_preview;
    if (SamePreview(wanted, m_drawnPreview))
        return {};
    CPixelCanvas canvas(m_editFrame, m_editGeometry.origin, m_editGeometry.scale);
    QRect changed = m_underPreviewRect;
    if (!m_underPreviewRect.isEmpty())
        canvas.Restore(m_underPreview, m_underPreviewRect);
    m_underPreviewRect = {};
    m_drawnPreview = wanted;
    if (wanted)
        changed |= DrawPreview(canvas);
    return changed;
}

// The preview is stamped into a grid of its own footprint's size, a copy of it moved to the
// origin: the cells outside the document's grid are skipped as they would be in a grid of the
// document's size.
QRect CGraphView::DrawPreview(CPixelCanvas& canvas) {
    if (m_doc == nullptr)
        return {};
    const Rect r = m_preview.GetFootprint(true).Intersected(m_doc->GetGridRect());
    if (r.IsEmpty())
        return {};
    const Rect p = CellRectToPixels(r);
    const QRect pixels = QRect(p.left, p.top, p.Width(), p.Height()) & m_editGeometry.VisiblePicture();
    if (pixels.isEmpty())
        return {};
    m_underPreview = canvas.Save(pixels);
    m_underPreviewRect = pixels;
    CNode shifted = m_preview;
    shifted.m_x -= r.left;
    shifted.m_y -= r.top;
    m_scratchGrid.assign(static_cast<std::size_t>(r.Width()) * static_cast<std::size_t>(r.Height()),
                         GridCell{});
    shifted.Stamp(m_scratchGrid.data(), r.Width(), r.Height());
    canvas.SetClip(pixels);
    m_painter.DrawCellRange(canvas, m_scratchGrid.data(), r.Width(), {r.left, r.top}, r, false);
    return pixels;
}

void CGraphView::RedrawPreview() {
    if (m_sim.m_running || !EditFrameCurrent()) {
        RedrawNow();
        return;
    }
    const QRect changed = SyncPreview();
    if (!changed.isEmpty())
        viewport()->repaint(changed.translated(-m_editGeometry.origin));
}

void CGraphView::SetBand(const std::optional<QRect>& band) {
    const QPoint origin(ScrollPosition().x, ScrollPosition().y);
    QRect changed;
    if (m_band)
        changed |= m_band->translated(-origin);
    m_band = band;
    if (m_band)
        changed |= m_band->translated(-origin);
    if (!changed.isEmpty())
        viewport()->repaint(changed.adjusted(-1, -1, 1, 1));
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
