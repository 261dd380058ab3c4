/*
 * Keeps a small picture of one view's circuit in step with that view and paints it lazily. SetView
 * connects the view's network, tick and heatmap signals and both scroll bars. Most of those
 * signals only set a dirty flag and ask for a repaint; a tick while the panel is visible refreshes
 * the traffic at once. paintEvent redraws the network before the traffic, so the tint always lies
 * on a current network picture. The frame follows the scroll bars in picture pixels, and a press
 * maps the same way back to scroll the view; COverviewDock only wraps the panel.
 */
#include "app/OverviewDock.h"

#include "model/Doc.h"
#include "view/GraphView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Margin = 4;
const QColor FrameColour(0, 90, 255);

} // namespace

COverviewPanel::COverviewPanel(QWidget* parent) : QWidget(parent) {
    // paintEvent fills every pixel it is asked for, with the background around the picture and the
    // picture inside, so Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
}

QSize COverviewPanel::sizeHint() const {
    // With MaxSide at 360 this gives 368 by 368: the largest picture plus the margin on each side.
    return QSize(MaxSide, MaxSide) + QSize(2 * Margin, 2 * Margin);
}

// Unlike SetView this does not call SetOverviewRoads, since the view is going away; m_counted is
// reset so that the next view's road units are counted anew.
void COverviewPanel::ForgetView() {
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_view = nullptr;
    m_networkDirty = true;
    m_counted = false;
    update();
}

void COverviewPanel::SetView(CGraphView* view) {
    // The same non-null view is a no-op; the same null view still goes on while connections
    // remain, so that they are dropped.
    if (view == m_view && (view != nullptr || m_connections.empty()))
        return;
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    // The old view stops keeping road units for this panel before the panel turns to another view.
    if (m_view != nullptr)
        m_view->SetOverviewRoads({0, 0}); // its copies need no band for this panel any more
    m_view = view;
    m_networkDirty = true;
    m_counted = false;
    if (view != nullptr) {
        m_connections.push_back(connect(view, &CGraphView::networkChanged, this, &COverviewPanel::OnNetworkChanged));
        m_connections.push_back(connect(view, &CGraphView::simulationChanged, this, &COverviewPanel::OnSimulationChanged));
        m_connections.push_back(connect(view, &CGraphView::heatmapChanged, this, &COverviewPanel::OnHeatmapChanged));
        // The panel forgets the view as it is destroyed, without reading from it.
        m_connections.push_back(connect(view, &QObject::destroyed, this, [this] { ForgetView(); }));
        for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
            // Both a scroll and a change of the bar's range move or resize the frame.
            m_connections.push_back(connect(bar, &QScrollBar::valueChanged, this, &COverviewPanel::UpdateFrame));
            m_connections.push_back(connect(bar, &QScrollBar::rangeChanged, this, &COverviewPanel::UpdateFrame));
        }
    }
    update();
}

void COverviewPanel::SetLayer(IOverviewLayer* layer) {
    m_layer = layer;
    // A new layer is read whole on the next refresh, not one band at a time.
    m_layerChanged = true;
    m_trafficDirty = true;
    update();
}

void COverviewPanel::OnHeatmapChanged() {
    m_layerChanged = true;
    m_trafficDirty = true;
    update();
}

// The heatmap once the run's copy holds its counters (from the tick after it was chosen).
IOverviewLayer& COverviewPanel::LayerFor(const CGraphView& view) {
    // A layer given through SetLayer wins over whatever the view shows.
    if (m_layer != nullptr)
        return *m_layer;
    const HeatmapMeasure measure = view.Heatmap().Measure();
    const CSimController& sim = view.Sim();
    if (!view.Heatmap().HasValues(sim.Traffic()))
        return m_density;
    m_heatmap.SetMeasure(measure);
    return m_heatmap;
}

void COverviewPanel::OnNetworkChanged() {
    m_networkDirty = true;
    update();
}

// Called at every tick of the view: out of sight nothing is done until the panel shows again.
void COverviewPanel::OnSimulationChanged() {
    // Hidden, or with a network still to redraw, the work waits for paintEvent, which redraws the
    // network before laying the traffic on it.
    if (!isVisible() || m_networkDirty) {
        m_trafficDirty = true;
        update();
        return;
    }
    RefreshTraffic();
}

void COverviewPanel::RefreshNetwork() {
    // Both flags change before any early return, so a view without a document does not redraw on
    // every paint; the traffic must be laid again on a new network picture.
    m_networkDirty = false;
    m_trafficDirty = true;
    if (m_view == nullptr || m_view->GetDocument() == nullptr)
        return;
    // A true result makes the layout ask for the panel's geometry again.
    if (m_map.DrawNetwork(*m_view->GetDocument()))
        updateGeometry();
    m_counted = false;
    UpdateFrame();
}

void COverviewPanel::RefreshTraffic() {
    // Cleared first, so that the early return below does not leave it set.
    m_trafficDirty = false;
    if (m_view == nullptr)
        return;
    const CSimController& sim = m_view->Sim();
    QRect changed;
    // Only a running, built simulation is tinted; otherwise the map drops its layer and the road
    // units must be counted again.
    if (sim.m_running && sim.m_sim.IsBuilt()) {
        // A run that starts again may run on another network: its road units are counted anew.
        IOverviewLayer& layer = LayerFor(*m_view);
        // Another layer or measure is read whole at once; the same one a band at a time.
        const bool whole = m_layerChanged || &layer != m_shownLayer;
        // The fourth argument asks for the road units to be counted, only on the first tint after
        // a reset; the fifth asks for the whole layer at once.
        changed = m_map.ShowLayer(sim.m_sim, sim.Traffic(), layer, !m_counted, whole);
        m_shownLayer = &layer;
        m_layerChanged = false;
        m_counted = true;
        // The view's copy holds the road units the map reads next from the next tick on; when
        // the map waits for some and no tick is under way (a paused run), now.
        const auto wanted = &layer == &m_heatmap ? m_map.WantedRoads() : std::pair<std::size_t, std::size_t>{0, 0};
        m_view->SetOverviewRoads(wanted);
        // A paused run sends no tick, so the traffic is refreshed here and the waiting band drawn
        // at once.
        if (m_map.Waiting() && !sim.TickInFlight()) {
            m_view->Sim().RefreshTraffic();
            changed |= m_map.ShowLayer(sim.m_sim, sim.Traffic(), layer, false, false);
            m_view->SetOverviewRoads(m_map.WantedRoads());
        }
    } else {
        changed = m_map.HideLayer();
        m_counted = false;
    }
    if (!changed.isEmpty())
        update(changed.translated(PictureOrigin()));
    UpdateFrame();
}

QPoint COverviewPanel::PictureOrigin() const {
    const QSize picture = m_map.Picture().size();
    // Centred, but never nearer the edge than Margin: a 500-pixel-wide panel with a 360-pixel
    // picture gives x = 70, and a 300-pixel one gives 4 instead of -30.
    return {std::max(Margin, (width() - picture.width()) / 2), std::max(Margin, (height() - picture.height()) / 2)};
}

QRect COverviewPanel::FrameRect(const QRectF& frame) const {
    if (frame.isEmpty())
        return {};
    // At least a few pixels, so that a frame on a huge grid stays in sight.
    QRectF r = frame.translated(PictureOrigin());
    // A 1.5 by 0.8 frame becomes 4 by 4 around the same centre.
    const QPointF centre = r.center();
    r.setWidth(std::max(r.width(), 4.0));
    r.setHeight(std::max(r.height(), 4.0));
    r.moveCenter(centre);
    return r.toAlignedRect();
}

void COverviewPanel::UpdateFrame() {
    QRectF frame;
    // The cell size divides below, so a zero size leaves the frame empty.
    if (m_view != nullptr && m_view->m_cellSize > 0) {
        const QRect visible = m_view->VisiblePicture();
        const double c = m_view->m_cellSize;
        // View pixels become cells by dividing by the cell size (x 640 at 32 pixels is cell 20),
        // then picture pixels through the map.
        frame = m_map.CellsToPicture(QRectF(visible.x() / c, visible.y() / c, visible.width() / c, visible.height() / c));
    }
    if (frame == m_frame)
        return;
    const QRect before = FrameRect(m_frame);
    m_frame = frame;
    // Both the old and the new frame are repainted, 2 pixels wider on each side to cover the
    // 2-pixel pen drawn across their edges.
    update(before.adjusted(-2, -2, 2, 2));
    update(FrameRect(m_frame).adjusted(-2, -2, 2, 2));
}

void COverviewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A 200 by 500 panel gives 192; a tiny one is held at 64 and a large one at MaxSide.
    const int side = std::clamp(std::min(width(), height()) - 2 * Margin, 64, MaxSide);
    if (side != m_map.Side()) {
        m_map.SetSide(side);
        // A new side needs the network redrawn at that size.
        m_networkDirty = true;
        update();
    }
}

void COverviewPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Ticks while hidden were only marked, so the traffic catches up at the next paint.
    m_trafficDirty = true;
    update();
}

void COverviewPanel::paintEvent(QPaintEvent* event) {
    if (m_networkDirty)
        RefreshNetwork();
    if (m_trafficDirty)
        RefreshTraffic();
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    if (m_view == nullptr || m_view->GetDocument() == nullptr) {
        painter.fillRect(event->rect(), background);
        return;
    }
    const QPoint origin = PictureOrigin();
    const QRect picture(origin, m_map.Picture().size());
    // Only the area outside the picture gets the background, so the picture is never painted over
    // twice.
    QRegion around = QRegion(event->rect()) - picture;
    for (const QRect& r : around)
        painter.fillRect(r, background);
    // The source rectangle is moved back by the origin into picture coordinates.
    painter.drawImage(event->rect() & picture, m_map.Picture(), (event->rect() & picture).translated(-origin));
    const QRect frame = FrameRect(m_frame);
    if (!frame.isEmpty()) {
        painter.setPen(QPen(FrameColour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
    }
}

void COverviewPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        CenterViewOn(event->position().toPoint());
}

void COverviewPanel::mouseMoveEvent(QMouseEvent* event) {
    // Dragging with the left button held keeps centring on the pointer.
    if (event->buttons() & Qt::LeftButton)
        CenterViewOn(event->position().toPoint());
}

void COverviewPanel::CenterViewOn(const QPoint& widgetPoint) {
    if (m_view == nullptr)
        return;
    // Widget point to picture point, then picture point to cells.
    const QPointF cell = m_map.PictureToCells(QPointF(widgetPoint - PictureOrigin()));
    const QSize client = m_view->viewport()->size();
    const double c = m_view->m_cellSize;
    // Cell times cell size is the view pixel; subtracting half the viewport puts it in the middle:
    // cell 10 at 32 pixels in a 400-wide viewport gives 320 - 200 = 120. QScrollBar::setValue
    // holds the value within the bar's range.
    m_view->horizontalScrollBar()->setValue(static_cast<int>(std::lround(cell.x() * c - client.width() / 2.0)));
    m_view->verticalScrollBar()->setValue(static_cast<int>(std::lround(cell.y() * c - client.height() / 2.0)));
}

COverviewDock::COverviewDock(QWidget* parent)
    : QDockWidget(tr("Vue d'ensemble"), parent), m_panel(new COverviewPanel(this)) {
    // QMainWindow::saveState and restoreState find a dock by its object name.
    setObjectName(QStringLiteral("overviewDock"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setWidget(m_panel);
}
