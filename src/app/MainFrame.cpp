/*
 * Sets up the main window and keeps the active circuit window, its view, the undo group, the menu
 * bar and the caption in step. The constructor builds the MDI area, the actions, the toolbar, the
 * control bar, the status panes and two hidden docks, then both menu bars, before sizing the
 * window and restoring the saved dock state. Activation changes arrive through subWindowActivated,
 * ActivateFrame and the idle update, and all of them lead to SyncActiveView, which notifies the
 * views and switches the active undo stack. Closing asks the document template to save, closes the
 * documents and stores the window state.
 */
#include "app/MainFrame.h"

#include "app/App.h"
#include "app/AppSettings.h"
#include "app/ChildFrame.h"
#include "app/CommandTable.h"
#include "app/DocTemplate.h"
#include "app/ExamplesMenu.h"
#include "app/OverviewDock.h"
#include "app/PlotsDock.h"
#include "app/PropDlg.h"
#include "app/SimBar.h"
#include "app/StatusPanes.h"
#include "view/CommandIds.h"
#include "view/DocCommands.h"
#include "view/GraphView.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUndoGroup>

CMainFrame::CMainFrame() {
    setWindowTitle(QString::fromUtf8(AppTitle));
    setAcceptDrops(true);
    m_undoGroup = new QUndoGroup(this);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    // Connected before the docks' handlers, so the frame's own activation bookkeeping runs first
    // when the area switches windows.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    // The actions must exist before the toolbar and the menu bars, which look them up by command
    // id.
    CreateActions();
    CreateToolBar();

    // The control bar: a second, fixed row below the toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    m_controlBar = new QToolBar(tr("Contrôle de la simulation"), this);
    // The object name lets saveState and restoreState find this bar again between sessions.
    m_controlBar->setObjectName(QStringLiteral("controlBar"));
    m_controlBar->setMovable(false);
    m_controlBar->setFloatable(false);
    // A global pointer to a widget owned by the control bar; the destructor clears it when the
    // frame goes.
    g_simBar = new CSimBar(m_controlBar);
    g_simBar->InitSliders();
    m_controlBar->addWidget(g_simBar);
    addToolBar(Qt::TopToolBarArea, m_controlBar);

    m_panes = std::make_unique<CStatusPanes>(statusBar());

    // Hidden until asked for; it shows the active circuit window.
    m_overviewDock = new COverviewDock(this);
    addDockWidget(Qt::RightDockWidgetArea, m_overviewDock);
    m_overviewDock->hide();
    // Each dock follows activation on its own and gets a null view when no circuit window, or no
    // view in it, is active.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, m_overviewDock, [this] {
        CChildFrame* frame = GetActiveFrame();
        m_overviewDock->Panel()->SetView(frame != nullptr ? frame->GetActiveView() : nullptr);
    });
    m_plotsDock = new CPlotsDock(this);
    addDockWidget(Qt::RightDockWidgetArea, m_plotsDock);
    m_plotsDock->hide();
    connect(m_mdiArea, &QMdiArea::subWindowActivated, m_plotsDock, [this] {
        CChildFrame* frame = GetActiveFrame();
        m_plotsDock->SetView(frame != nullptr ? frame->GetActiveView() : nullptr);
    });

    m_mainFrameMenus = BuildMenuBar(MainFrameMenu());
    m_circuitMenus = BuildMenuBar(CircuitMenu());
    // The first menu of each bar is taken as its file menu; both get the examples submenu, given
    // the Open command's action.
    for (QMenu* fileMenu : {m_mainFrameMenus.front(), m_circuitMenus.front()})
        AddExamplesMenu(fileMenu, Action(ID_FILE_OPEN));
    // No circuit window exists yet, and m_menuBuilt is still false, so this installs the
    // main-frame menu bar.
    UpdateFrameMenu();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // 90% of the available width and 85% of its height: 1920×1040 available gives 1728×884,
        // and the window is then centred.
        resize(avail.width() * 9 / 10, avail.height() * 17 / 20);
        move(avail.center() - rect().center());
    }
    // The docks and bars as the last session left them.
    if (const std::optional<QByteArray> state = CAppSettings::ReadMainWindowState())
        restoreState(*state);
}

CMainFrame::~CMainFrame() {
    // The area announces activations while it is taken down; this frame is no longer there.
    disconnect(m_mdiArea, nullptr, this, nullptr);
    disconnect(m_mdiArea, nullptr, m_overviewDock, nullptr);
    disconnect(m_mdiArea, nullptr, m_plotsDock, nullptr);
    // The control bar's window goes with the frame; the pointer must not outlive it.
    g_simBar = nullptr;
    m_activeFrame = nullptr;
}

// --- Circuit windows -----------------------------------------------------------------------------

CChildFrame* CMainFrame::GetActiveFrame() const {
    // A window that has already agreed to close counts as none, so routing and menus stop using it
    // before it is gone.
    auto* frame = qobject_cast<CChildFrame*>(m_mdiArea->currentSubWindow());
    return frame != nullptr && !frame->IsClosed() ? frame : nullptr;
}

std::vector<CChildFrame*> CMainFrame::ChildFrames() const {
    std::vector<CChildFrame*> frames;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* f = qobject_cast<CChildFrame*>(w))
            frames.push_back(f);
    return frames;
}

void CMainFrame::AddChildFrame(CChildFrame* frame) {
    m_mdiArea->addSubWindow(frame);
    // Activated explicitly, so the view, the undo stack and the menu bar are updated at once
    // rather than when the area's signal comes.
    frame->showMaximized();
    ActivateFrame(frame);
}

void CMainFrame::ActivateFrame(CChildFrame* frame) {
    // A minimised window is restored first, so activating it brings it back into view.
    if (frame->isMinimized())
        frame->showNormal();
    m_mdiArea->setActiveSubWindow(frame);
    SyncActiveView();
    UpdateFrameMenu();
}

void CMainFrame::OnSubWindowActivated() {
    SyncActiveView();
    UpdateFrameMenu();
    // The idle pass refreshes command states and panes for the new window.
    theApp->ScheduleIdle();
}

// The view that loses activation hears it first, then the one that gains it.
void CMainFrame::SyncActiveView() {
    CChildFrame* now = GetActiveFrame();
    // An unchanged active frame returns early, so repeated idle calls never notify its view again.
    if (now == m_activeFrame)
        return;
    if (m_activeFrame != nullptr && m_activeFrame->GetActiveView() != nullptr)
        m_activeFrame->GetActiveView()->OnActivateView(false);
    m_activeFrame = now;
    // Undo and redo follow the active document's stack; with no circuit window, or a document
    // without commands, the group has no active stack.
    CDocCommands* commands =
        now != nullptr ? theApp->DocTemplate().CommandsOf(now->GetDocument()) : nullptr;
    m_undoGroup->setActiveStack(commands != nullptr ? &commands->UndoStack() : nullptr);
    if (now != nullptr && now->GetActiveView() != nullptr)
        now->GetActiveView()->OnActivateView(true);
    UpdateTitle();
}

void CMainFrame::OnFrameClosing(CChildFrame* frame) {
    // Only the active frame's view hears the deactivation; clearing m_activeFrame means a later
    // SyncActiveView does not send this view a second one.
    if (frame == m_activeFrame) {
        if (frame->GetActiveView() != nullptr)
            frame->GetActiveView()->OnActivateView(false);
        m_activeFrame = nullptr;
    }
    theApp->ScheduleIdle();
}

void CMainFrame::CloseAllWithoutAsking() {
    for (CChildFrame* f : ChildFrames())
        f->CloseWithoutAsking();
    // Brings the active view, the undo stack and the caption in line with whatever window is still
    // active.
    SyncActiveView();
}

void CMainFrame::UpdateTitle() {
    CChildFrame* frame = GetActiveFrame();
    QString title = QString::fromUtf8(AppTitle);
    const QString caption = frame != nullptr ? frame->windowTitle() : QString();
    // A caption that is only the modified placeholder counts as empty: "[*]" alone leaves the
    // title as AppTitle, while "plan.trf[*]" gives AppTitle plus " - plan.trf[*]", where Qt shows
    // or hides the mark.
    if (!QString(caption).remove(QStringLiteral("[*]")).isEmpty())
        title += QStringLiteral(" - ") + caption;
    // m_settingTitle keeps changeEvent from calling back into this method for the title and
    // modified changes made just below.
    m_settingTitle = true;
    setWindowTitle(title);
    setWindowModified(frame != nullptr && frame->isWindowModified());
    m_settingTitle = false;
}

// A maximised circuit window writes its own form of the caption into this one, and puts back
// what it found when it is restored: the caption is always ours again.
void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    const bool caption = event->type() == QEvent::WindowTitleChange || event->type() == QEvent::ModifiedChange;
    // The null check covers the constructor's first setWindowTitle, whose change event arrives
    // before the area exists.
    if (caption && !m_settingTitle && m_mdiArea != nullptr)
        UpdateTitle();
}

// --- Closing, dropping ---------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The placement is stored even when the user then cancels.
    if (g_propDlg != nullptr)
        g_propDlg->SavePlacement();
    // Any document whose saving is refused or cancelled keeps the window and its documents open.
    if (!theApp->DocTemplate().SaveAllModified()) {
        event->ignore();
        return;
    }
    theApp->DocTemplate().CloseAllDocuments();
    SyncActiveView();
    // The state is written only once the close goes through.
    CAppSettings::WriteMainWindowState(saveState());
    event->accept();
    if (m_quitOnClose)
        QCoreApplication::quit();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted when at least one URL is a local file; a drag of web links alone is
    // refused.
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // URLs that are not local files are skipped; each local file is opened in turn.
    event->acceptProposedAction();
    activateWindow();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            theApp->DocTemplate().OpenDocumentFile(url.toLocalFile());
}

// --- Status bar ------------------------------------------------------------------------------

void CMainFrame::UpdateStatusPanes() { m_panes->Update(theApp->GetActiveGraphView(), QCursor::pos()); }

// The message clears after 10000 ms, that is 10 seconds.
void CMainFrame::ShowStatusMessage(const QString& text) { statusBar()->showMessage(text, 10000); }

void CMainFrame::OnKeyEventSeen(const QKeyEvent* event) { m_panes->OnKeyEvent(event); }

void CMainFrame::OnIdleUpdate() {
    // Activation first, so the menu bar, the command states and the panes all see the current
    // window.
    SyncActiveView();
    UpdateFrameMenu();
    UpdateCommandUI();
    UpdateStatusPanes();
}
