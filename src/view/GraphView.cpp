#include "view/GraphView.h"

#include "model/Doc.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/ViewLanguage.h"
#include "view/ViewResources.h"
#include "view/ViewShell.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

CGraphView::CGraphView(CDoc* doc, const CEditTools& tools, QWidget* parent)
    : CGraphView(doc, tools, std::make_unique<CMtRandom>(SeedFromClock()), nullptr, parent) {}

CGraphView::CGraphView(CDoc* doc, const CEditTools& tools, IRandomSource& random, QWidget* parent)
    : CGraphView(doc, tools, nullptr, &random, parent) {}

CGraphView::CGraphView(CDoc* doc, const CEditTools& tools, std::unique_ptr<IRandomSource> own,
                       IRandomSource* random, QWidget* parent)
    : QAbstractScrollArea(parent), m_tools(tools), m_ownRandom(std::move(own)), m_doc(doc),
      m_sim(*this, random != nullptr ? *random : *m_ownRandom),
      m_simFrame(CViewResources::Instance()) {
    // The log's error messages follow the interface, whose language sets the default locale.
    m_sim.m_language = ViewLanguage();
    // New nodes of this view take the defaults in force now, not later edits of them.
    m_preview.m_props = m_tools.defaultProps;
    m_preview.m_state = PreviewBlocked;
    m_preview.m_x = -10;
    m_preview.m_y = -10;

    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Every pixel of the viewport is painted by OnDraw: no erase underneath, no flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    // A window's own generator is seeded at every start, and its runs recorded.
    if (auto* generator = dynamic_cast<CMtRandom*>(m_ownRandom.get()))
        m_sim.EnableTimeControl(*generator);

    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_sim.StartTick(); });
    m_heatmapTimer.start();
    m_heatmapCatchUp.setSingleShot(true);
    connect(&m_heatmapCatchUp, &QTimer::timeout, this, [this] {
        // Armed once, not at every tick: due a round after the last slice.
        if (const qint64 idle = m_heatmapLastSlice.elapsed(); idle < HeatmapRedrawMs) {
            m_heatmapCatchUp.start(static_cast<int>(HeatmapRedrawMs - idle));
            return;
        }
        if (m_heatmap.IsOn() && m_sim.m_running && viewport()->isVisible()) {
            m_heatmapSliceAt = HeatmapNow();
            m_heatmapOwed = 0;
            m_heatmapRow = 0;
            m_legendCount.reset();
            viewport()->repaint();
        }
    });

    SetCellSize(32);
    if (m_doc != nullptr) {
        m_doc->AddView(this);
        m_sim.SetDocument(m_doc);
        AllocSimArrays();
    }
}

CGraphView::~CGraphView() {
    m_timer.stop();
    // No tick may wake a view that is going.
    m_sim.Shutdown();
    if (m_doc != nullptr)
        m_doc->RemoveView(this);
}

// --- Geometry ----------------------------------------------------------------------------------

void CGraphView::SetCellSize(int size) {
    m_cellSize = size;
    m_unitSize = size / 2;
    m_painter.SetCellSize(size);
    if (m_doc != nullptr) {
        m_pixelWidth = m_doc->m_width * size;
        m_pixelHeight = m_doc->m_height * size;
    }
    m_networkDirty = true;
    m_simFrame.Invalidate();
    UpdateScrollBars();
}

void CGraphView::UpdateScrollBars() {
    const QSize client = viewport()->size();
    // A page is a tenth of the whole picture, a line a tenth of a page; the position keeps its
    // pixel and is only clamped to the new range.
    const int pageX = std::max(1, m_pixelWidth / 10);
    const int pageY = std::max(1, m_pixelHeight / 10);
    horizontalScrollBar()->setPageStep(pageX);
    horizontalScrollBar()->setSingleStep(std::max(1, pageX / 10));
    horizontalScrollBar()->setRange(0, std::max(0, m_pixelWidth - client.width()));
    verticalScrollBar()->setPageStep(pageY);
    verticalScrollBar()->setSingleStep(std::max(1, pageY / 10));
    verticalScrollBar()->setRange(0, std::max(0, m_pixelHeight - client.height()));
}

Point CGraphView::PixelToCell(Point pixel) const {
    return {pixel.x / m_cellSize, pixel.y / m_cellSize};
}

Point CGraphView::PixelToUnit(Point pixel) const {
    const int u = std::max(1, m_unitSize);
    return {pixel.x / u, pixel.y / u};
}

Rect CGraphView::CellRectToPixels(const Rect& cells) const {
    const int c = m_cellSize;
    return {cells.left * c, cells.top * c, cells.right * c, cells.bottom * c};
}

Point CGraphView::ScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

Point CGraphView::ToViewPixel(const QPoint& point) const {
    const Point s = ScrollPosition();
    return {point.x() + s.x, point.y() + s.y};
}

Point CGraphView::ViewPixelFromGlobal(const QPoint& global) const {
    return ToViewPixel(viewport()->mapFromGlobal(global));
}

void CGraphView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The pictures cover the window only: a new scroll position draws them again.
void CGraphView::scrollContentsBy(int, int) { viewport()->update(); }

// --- Document -----------------------------------------------------------------------------------

void CGraphView::AllocSimArrays() {
    if (m_doc != nullptr)
        m_sim.m_sim.AllocSimArrays(m_doc->m_width, m_doc->m_height);
    m_scratchGrid.clear();
    SetCellSize(m_cellSize);
}

void CGraphView::OnGridResized() {
    if (m_sim.m_running) {
        // The arrays the run was built on are about to go: leave simulation mode first.
        m_sim.ForceStop();
        if (IViewShell* shell = GetViewShell())
            shell->ShowStatusMessage(tr("Simulation arrêtée : la taille de la grille a changé."));
    }
    AllocSimArrays();
    RedrawNow();
}

void CGraphView::OnUpdate(int hint) {
    switch (hint) {
    case HintGridResized:
        OnGridResized();
        emit networkChanged();
        break;
    case HintRedraw:
        m_sim.OnDocumentChanged();
        m_errorIndex = std::min(m_errorIndex, -1 + static_cast<int>(m_doc != nullptr ? m_doc->m_errors.size() : 0));
        RedrawNow();
        emit networkChanged();
        break;
    case HintToolChanged:
        CancelPaste();
        m_preview.SetType(IsNodeTool(m_tools.currentTool)
                              ? static_cast<NodeType>(m_tools.currentTool - ID_TOOL_ROADEND)
                              : NoNode);
        m_preview.m_x = -10;
        m_preview.m_y = -10;
        RedrawNow();
        break;
    default:
        break;
    }
}

void CGraphView::OnDocStateChanged() { emit documentStateChanged(); }

void CGraphView::OnNodesDeleting(const std::vector<const CNode*>& nodes) {
    m_sim.OnNodesDeleting(nodes);
}

// A run drives its cars on the network it was built from: a change of the network's shape ends
// it. Properties other than the statistics flag reach a run only when it starts.
void CGraphView::OnNetworkEdited(bool shapeChanged) {
    if (!m_sim.m_running)
        return;
    if (shapeChanged)
        m_sim.StopRun();
    if (IViewShell* shell = GetViewShell())
        shell->ShowStatusMessage(
            shapeChanged ? tr("Simulation arrêtée : le circuit a changé.")
                         : tr("Simulation en cours : les propriétés autres que les "
                              "statistiques s'appliqueront au prochain lancement."));
}

void CGraphView::OnActivateView(bool activate) {
    IViewShell* shell = GetViewShell();
    if (shell == nullptr)
        return;
    if (activate) {
        shell->LoadSelection(m_doc);
        shell->SetSimBarInterval(m_sim.m_timerInterval);
        shell->SetSimBarPeriod(m_sim.m_stepsPerTick);
    } else {
        shell->LoadSelection(nullptr);
        shell->SetSimBarInterval(-1);
        shell->SetSimBarPeriod(-1);
    }
}

// --- Simulation host ----------------------------------------------------------------------------

void CGraphView::SetTimer(int intervalMs) { m_timer.start(std::max(0, intervalMs)); }

void CGraphView::KillTimer() { m_timer.stop(); }

bool CGraphView::TickDue() const { return m_timer.isActive() && m_timer.remainingTime() == 0; }

void CGraphView::ShowMessage(int stringId) {
    if (stringId != IDS_ERRORS_LEFT)
        return;
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                         QCoreApplication::translate("Trafilane", ErrorsLeftText));
    // Then the errors are shown: the first one in the middle of the window.
    m_errorIndex = -1;
    OnGoToError(1);
}

// While the simulation runs only the tiles where a light or a car changed are drawn again; the
// background stays as it was rendered.
void CGraphView::RedrawNow() {
    if (m_sim.m_running && m_sim.m_sim.IsBuilt()) {
        // A window out of sight draws nothing; its next paint starts afresh.
        if (!viewport()->isVisible()) {
            m_simFrame.Invalidate();
            return;
        }
        const QRegion changed =
            m_simFrame.Update(CurrentGeometry(), m_sim.Traffic(), [this](CPixelCanvas& c) { DrawNetwork(c, true); });
        if (m_heatmap.IsOn())
            RepaintWithHeatmap(changed);
        else if (!changed.isEmpty())
            viewport()->repaint(changed);
        return;
    }
    m_networkDirty = true;
    viewport()->repaint();
}

// Where a car or a light changed, as the plain view, with this tick's values, and the rows of
// the window due by the clock: those that were drawn longest ago.
void CGraphView::RepaintWithHeatmap(const QRegion& changed) {
    const qint64 now = HeatmapNow();
    const QSize size = viewport()->size();
    const int height = size.height();
    // In whole bands of rows, the height the picture is put together in.
    constexpr int Step = CSimFrame::ComposeRows;
    int rows = height;
    if (!m_heatmapShort && m_heatmapSliceAt >= 0 && now >= m_heatmapSliceAt) {
        // The rows due since the last slice, rounded up to whole bands; what a slice draws
        // beyond its due is taken off the next ones, so that the slices draw on average no more
        // than the clock asks for, and never less.
        m_heatmapOwed += static_cast<qint64>(height) * (now - m_heatmapSliceAt);
        const qint64 due = m_heatmapOwed > 0 ? (m_heatmapOwed + HeatmapRedrawMs - 1) / HeatmapRedrawMs : 0;
        rows = static_cast<int>(std::min<qint64>(height, (due + Step - 1) / Step * Step));
        m_heatmapOwed -= static_cast<qint64>(rows) * HeatmapRedrawMs;
    }
    m_heatmapSliceAt = now;
    m_heatmapShort = false;
    if (rows >= height || height <= 0) {
        m_heatmapOwed = 0;
        m_heatmapRow = 0;
        m_heatmapCatchUp.stop();
        m_legendCount.reset();
        viewport()->repaint();
        return;
    }
    QRegion slice;
    const int first = m_heatmapRow;
    const int end = first + rows;
    slice += QRect(0, first, size.width(), std::min(end, height) - first);
    if (end > height)
        slice += QRect(0, 0, size.width(), end - height);
    m_heatmapRow = end % height;
    m_heatmapLastSlice.start();
    if (!m_heatmapCatchUp.isActive())
        m_heatmapCatchUp.start(static_cast<int>(HeatmapRedrawMs));
    // The legend is drawn whole, in a paint of its own, when the slice or a changed block meets
    // it: a painter clipped to a tick's region of hundreds of rectangles costs more to set up
    // than the legend itself; the rest of the region is written without one. Its step count
    // is brought up to date once a round, when the slice reaches its bottom row.
    const QFontMetrics metrics = viewport()->fontMetrics();
    const FrameGeometry g = CurrentGeometry();
    QRect legend = m_heatmap.LegendArea(metrics, g, m_sim.Traffic(), m_legendCount);
    if (!legend.isEmpty() && slice.intersects(QRect(legend.left(), legend.bottom(), legend.width(), 1))) {
        m_legendCount.reset();
        // The box narrows when the count has fewer digits (counting started again).
        legend |= m_heatmap.LegendArea(metrics, g, m_sim.Traffic());
    }
    // Of the slice, only the pixels the tint covers change with the values. Where units are
    // small, finding them costs more than the pixels between them would (callgrind, 1920 x 1080
    // window: fewer instructions a tick at cell sizes 32 and 60, more at 16).
    QRegion region = changed;
    if (g.unitSize >= HeatmapSliceByUnitsFrom) {
        for (const QRect& band : slice)
            region += m_heatmap.TintedArea(g, m_sim.m_sim, m_sim.Traffic(), band);
    } else {
        region += slice;
    }
    const QScopedValueRollback tick(m_tickPaint, true);
    const bool withLegend = slice.intersects(legend) || changed.intersects(legend);
    if (withLegend)
        region -= legend;
    viewport()->repaint(region);
    if (withLegend)
        viewport()->repaint(legend);
}

void CGraphView::RefreshStatusPanes() {
    if (IViewShell* shell = GetViewShell())
        shell->RefreshStatusPanes();
    emit simulationChanged();
}

void CGraphView::RenderSimBackground() {
    m_simFrame.Invalidate();
    m_arrowHeadings.clear();
}

// The worker's thread asks; the tick is collected on the view's thread. A call still queued when
// the view goes is dropped with it.
void CGraphView::WakeForTick() {
    QMetaObject::invokeMethod(this, [this] { m_sim.CollectTick(); }, Qt::QueuedConnection);
}

CounterRequest CGraphView::CountersWanted() const {
    const std::lock_guard lock(m_counterMutex);
    return m_counterRequest;
}

void CGraphView::ReportLogError(const std::string& message) {
    if (IViewShell* shell = GetViewShell())
        shell->ShowStatusMessage(QString::fromStdString(message));
}
