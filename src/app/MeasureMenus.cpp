/*
 * Adds the plots dock and a heatmap submenu to the frame's view menus and keeps both following the
 * active circuit view. A 200 ms timer and the area's activation signal both call Follow, which
 * points the dock at the current view, refreshes it when visible and repaints running views that
 * show a heatmap. The heatmap's four exclusive choices are cast by index to HeatmapMeasure and are
 * synced from the active view each time the menu opens. The window state is restored in the
 * constructor and saved on the frame's close event.
 */
#include "app/MeasureMenus.h"

#include "app/AppSettings.h"
#include "app/ChildFrame.h"
#include "app/MainFrame.h"
#include "app/PlotsDock.h"
#include "view/GraphView.h"

#include <QActionGroup>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QSettings>
#include <QTimer>

namespace {

// How often the dock and the heatmap look for new ticks: the plots need no more, and a fast
// run's ticks would otherwise each cost a repaint of the charts.
constexpr int RefreshMs = 200;

QSettings Store() {
    return QSettings(QString::fromUtf8(CAppSettings::Organization),
                     QString::fromUtf8(CAppSettings::Application));
}

const QString StateKey = QStringLiteral("Settings/MainWindowState");

} // namespace

void SaveMainWindowState(const CMainFrame& frame) {
    Store().setValue(StateKey, frame.saveState());
}

void RestoreMainWindowState(CMainFrame& frame) {
    // When nothing is stored yet, the default layout stays.
    const QVariant state = Store().value(StateKey);
    if (state.isValid())
        frame.restoreState(state.toByteArray());
}

CMeasureMenus::CMeasureMenus(CMainFrame* frame) : QObject(frame), m_frame(frame) {
    m_dock = new CPlotsDock(frame);
    frame->addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();
    // The dock's own toggle action serves as the menu item, so its check follows the dock's
    // visibility; its text is replaced here.
    PlotsAction()->setText(QStringLiteral("Grap&hiques"));
    PlotsAction()->setStatusTip(
        QStringLiteral("Affiche ou masque les graphiques de la simulation de la fenêtre active"));

    m_heatmapMenu = new QMenu(QStringLiteral("Carte de &chaleur"), frame);
    m_heatmapChoices = new QActionGroup(this);
    const char* const names[] = {"&Aucune", "&Occupation", "&Temps d'arrêt", "&Passages"};
    for (int m = 0; m < 4; ++m) {
        QAction* choice = m_heatmapMenu->addAction(QString::fromUtf8(names[m]));
        choice->setCheckable(true);
        // The index kept as data is what SyncHeatmapChoice compares with the view's measure.
        choice->setData(m);
        m_heatmapChoices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, m] { OnHeatmapChosen(m); });
    }
    connect(m_heatmapMenu, &QMenu::aboutToShow, this, &CMeasureMenus::SyncHeatmapChoice);
    AddToViewMenus();

    connect(frame->MdiArea(), &QMdiArea::subWindowActivated, this, &CMeasureMenus::Follow);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMeasureMenus::Follow);
    timer->start(RefreshMs);
    // The frame is watched so its close event can trigger saving the state.
    frame->installEventFilter(this);
    RestoreMainWindowState(*frame);
}

QAction* CMeasureMenus::PlotsAction() const {
    return m_dock->toggleViewAction();
}

void CMeasureMenus::AddToViewMenus() {
    for (const QList<QMenu*>& bar : {m_frame->MainFrameMenus(), m_frame->CircuitMenus()}) {
        for (QMenu* menu : bar) {
            // Menus are found by title, so a view menu with any other text gets neither item.
            if (menu->title() != QStringLiteral("&Affichage"))
                continue;
            menu->addSeparator();
            menu->addAction(PlotsAction());
            // The heatmap needs a circuit window: only in that window's menu bar.
            if (bar == m_frame->CircuitMenus())
                menu->addMenu(m_heatmapMenu);
        }
    }
}

CGraphView* CMeasureMenus::ActiveView() const {
    CChildFrame* child = m_frame->GetActiveFrame();
    return child != nullptr ? child->GetActiveView() : nullptr;
}

void CMeasureMenus::Follow() {
    CGraphView* view = ActiveView();
    // m_view keeps the last view while no view is active and is dropped only once no circuit
    // windows remain.
    if (view != nullptr)
        m_view = view;
    // With no circuit window active (all closed), the dock empties.
    if (m_frame->ChildFrames().empty())
        m_view = nullptr;
    m_dock->SetView(m_view);
    if (m_dock->isVisible())
        m_dock->Refresh();
    // The heatmap's values change with every tick, also where no car moved.
    for (CChildFrame* child : m_frame->ChildFrames()) {
        CGraphView* v = child->GetActiveView();
        // Only views with the heatmap on and a running simulation are repainted.
        if (v != nullptr && v->Heatmap().IsOn() && v->Sim().m_running)
            v->viewport()->update();
    }
}

void CMeasureMenus::OnHeatmapChosen(int measure) {
    CGraphView* view = ActiveView();
    if (view == nullptr)
        return;
    const auto chosen = static_cast<HeatmapMeasure>(measure);
    view->Heatmap().SetMeasure(chosen);
    // Counting starts with the heatmap, from now on (or from the next start).
    view->Sim().m_sim.SetUnitCounting(chosen != HeatmapMeasure::None);
    view->viewport()->update();
}

void CMeasureMenus::SyncHeatmapChoice() {
    CGraphView* view = ActiveView();
    // With no view, choice 0 is checked and every choice is disabled.
    const int current = view != nullptr ? static_cast<int>(view->Heatmap().Measure()) : 0;
    for (QAction* a : m_heatmapChoices->actions()) {
        a->setEnabled(view != nullptr);
        a->setChecked(a->data().toInt() == current);
    }
}

bool CMeasureMenus::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the close before the frame's closeEvent decides, so a close that is then
    // cancelled still writes the state.
    if (watched == m_frame && event->type() == QEvent::Close)
        SaveMainWindowState(*m_frame);
    return QObject::eventFilter(watched, event);
}
