/*
 * Builds the frame's actions, menu bars and toolbar from the command table and routes each command
 * through a chain of targets. Each command id has one primary action in m_actions; a menu whose
 * text differs gets an extra menu-only action for the same id, and ActionsFor gathers both, so
 * enable and check states reach all of them. RouteCommand asks the route for the command's state
 * first and only then carries it out. UpdateCommandUI refreshes every action the same way before a
 * menu opens.
 */
#include "app/ActionCmdUI.h"
#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/CommandTable.h"
#include "app/DocTemplate.h"
#include "app/ExportImageDlg.h"
#include "app/LanguageMenu.h"
#include "app/MainFrame.h"
#include "app/OverviewDock.h"
#include "app/PlotsDock.h"
#include "app/PropDlg.h"
#include "model/Doc.h"
#include "view/CommandIds.h"
#include "view/DocCommands.h"
#include "view/GraphView.h"

#include <QActionGroup>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {
// At most nine windows are listed, so their accelerators run from &1 to &9.
constexpr int MaxWindowListEntries = 9;
}

void CMainFrame::CreateActions() {
    m_toolGroup = new QActionGroup(this);
    // The select, hand and node tools are checkable, and only one of them stays checked at a time.
    m_toolGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const CommandInfo& info : Commands()) {
        auto* action = new QAction(TrText(info.menuText), this);
        action->setStatusTip(CommandPrompt(info));
        action->setToolTip(CommandToolTip(info));
        // Keypad keys are matched by TranslateKeypadKey: not every platform tells them apart
        // from the main keyboard's in its shortcuts.
        if (info.key.key() != Qt::Key_unknown && !(info.key.keyboardModifiers() & Qt::KeypadModifier)) {
            if (info.altKey.key() != Qt::Key_unknown)
                action->setShortcuts({QKeySequence(info.key), QKeySequence(info.altKey)});
            else
                action->setShortcut(QKeySequence(info.key));
            // With the window context, and the actions added to the frame below, the keys fire
            // whichever widget inside the frame has the focus.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        if (info.icon != nullptr)
            action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(info.icon))));
        if (IsNodeTool(info.id) || info.id == ID_TOOL_HAND || info.id == ID_TOOL_SELECT) {
            action->setCheckable(true);
            m_toolGroup->addAction(action);
        }
        const int id = info.id;
        // Triggering goes through RouteCommand, so a state the route now decides is disabled
        // blocks the command even if the action still looked enabled.
        connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
        // Keys work whichever menu bar is shown.
        addAction(action);
        m_actions[id] = action;
    }
    // The disabled placeholder stands in the recent-files place while the list is empty.
    m_recentPlaceholder = new QAction(TrText(RecentFilePlaceholder), this);
    m_recentPlaceholder->setEnabled(false);
}

QAction* CMainFrame::ActionForMenu(int id, const char* text) {
    QAction* primary = Action(id);
    // The primary action serves when the menu gives no text, or the same text after translation;
    // only a different text creates a new action.
    if (text == nullptr || primary == nullptr || primary->text() == TrText(text))
        return primary;
    auto* action = new QAction(TrText(text), this);
    action->setStatusTip(primary->statusTip());
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    // Kept so that ActionsFor finds it and state updates reach it too.
    m_menuOnlyActions.emplace_back(id, action);
    return action;
}

QList<QMenu*> CMainFrame::BuildMenuBar(std::span<const MenuEntry> entries) {
    QList<QMenu*> menus;
    QMenu* menu = nullptr;
    QMenu* top = nullptr;
    // The entries are flat: a Popup starts a top-level menu, Submenu opens one level under it, and
    // EndSubmenu returns to the top menu, so nesting is one level deep. The table must start with
    // a Popup.
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Popup:
            menu = top = new QMenu(TrText(e.text), this);
            // Every menu refreshes all command states just before it opens, so its items never
            // show stale enabled or checked marks.
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            menus.append(menu);
            break;
        case MenuEntry::Submenu:
            menu = top->addMenu(TrText(e.text));
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            break;
        case MenuEntry::EndSubmenu: menu = top; break;
        case MenuEntry::Item: menu->addAction(ActionForMenu(e.id, e.text)); break;
        case MenuEntry::Separator: menu->addSeparator(); break;
        case MenuEntry::RecentFiles:
            menu->addAction(m_recentPlaceholder);
            // All four recent-file actions are added; UpdateRecentFileActions hides those beyond
            // the list's length.
            for (int id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE4; ++id)
                menu->addAction(Action(id));
            break;
        case MenuEntry::LanguageMenu:
            menu->addMenu(CreateLanguageMenu(this));
            break;
        case MenuEntry::WindowList:
            // The window list goes at the end of the current menu and is rebuilt each time that
            // menu opens.
            m_windowMenu = menu;
            connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowList);
            break;
        }
    }
    return menus;
}

void CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar(tr("Barre d'outils"));
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    // A zero in the layout is a separator; every other entry is a command id, which must be in the
    // command table.
    for (int id : ToolbarLayout()) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = Action(id);
        m_toolBar->addAction(action);
        // A command whose string has no tool-tip part shows none.
        if (CommandToolTip(*FindCommand(id)).isEmpty())
            if (QWidget* button = m_toolBar->widgetForAction(action))
                button->installEventFilter(this);
    }
}

// Only the toolbar buttons of commands without a tool tip are watched.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the tooltip event; otherwise the button would show the action's
    // text, which QAction reports when its tooltip is empty.
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched) != nullptr)
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::TranslateKeypadKey(QObject* receiver, const QKeyEvent* event) {
    // Key events reach the focus widget of the active window: a receiver in this frame means
    // the key was pressed here.
    if (!(event->modifiers() & Qt::KeypadModifier))
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    // Keys aimed at another top-level window are left to that window.
    if (widget == nullptr || widget->window() != this)
        return false;
    // The whole combination, modifiers included, is compared, so Ctrl with keypad + does not match
    // a binding of plain keypad +.
    const QKeyCombination pressed(event->modifiers(), static_cast<Qt::Key>(event->key()));
    for (const CommandInfo& info : Commands()) {
        if ((info.key.keyboardModifiers() & Qt::KeypadModifier) && info.key == pressed) {
            // The key counts as handled even when the command turns out to be disabled, so it is
            // not passed on to the focus widget.
            RouteCommand(info.id);
            return true;
        }
    }
    return false;
}

// --- Routing -------------------------------------------------------------------------------

std::vector<CCmdTarget*> CMainFrame::CommandRoute() const {
    // The most specific target comes first: the view, its document's commands, the circuit window,
    // this frame, then the application; without an active circuit window only the last two remain.
    std::vector<CCmdTarget*> route;
    if (CChildFrame* frame = GetActiveFrame()) {
        if (CGraphView* view = frame->GetActiveView()) {
            route.push_back(view);
            if (CDocCommands* commands = theApp->DocTemplate().CommandsOf(view->GetDocument()))
                route.push_back(commands);
        }
        route.push_back(frame);
    }
    route.push_back(const_cast<CMainFrame*>(this));
    route.push_back(theApp);
    return route;
}

void CMainFrame::RouteUpdate(CCmdUI& ui) {
    // The first target that knows the id decides its state and ends the walk; when none knows it,
    // it stays disabled.
    for (CCmdTarget* target : CommandRoute())
        if (target->OnUpdateCommand(ui))
            return;
    ui.Enable(false);
}

bool CMainFrame::RouteCommand(int id) {
    // Checking the state here too means a key pressed between idle updates cannot run a command
    // that has just become disabled, and all its actions show the fresh state.
    CActionCmdUI ui(id);
    RouteUpdate(ui);
    ui.ApplyTo(ActionsFor(id));
    if (!ui.m_enabled)
        return false;
    for (CCmdTarget* target : CommandRoute()) {
        if (target->OnCommand(id)) {
            // Command states are refreshed on the next idle pass after any command is carried out.
            theApp->ScheduleIdle();
            return true;
        }
    }
    return false;
}

QAction* CMainFrame::Action(int id) const {
    const auto it = m_actions.find(id);
    // An unknown id gives null.
    return it != m_actions.end() ? it->second : nullptr;
}

std::vector<QAction*> CMainFrame::ActionsFor(int id) const {
    std::vector<QAction*> actions;
    if (QAction* a = Action(id))
        actions.push_back(a);
    for (const auto& [actionId, action] : m_menuOnlyActions)
        if (actionId == id)
            actions.push_back(action);
    return actions;
}

void CMainFrame::UpdateCommandUI() {
    // The menu-only actions are updated here too, through ActionsFor.
    for (const auto& [id, action] : m_actions) {
        CActionCmdUI ui(id);
        RouteUpdate(ui);
        ui.ApplyTo(ActionsFor(id));
    }
    UpdateRecentFileActions();
}

void CMainFrame::UpdateRecentFileActions() {
    const QStringList& files = theApp->RecentFiles().Files();
    m_recentPlaceholder->setVisible(files.isEmpty());
    // The recent-file ids must run consecutively from ID_FILE_MRU_FILE1, one per slot; with two
    // files, slots 0 and 1 get their texts and the rest are hidden.
    for (int i = 0; i < theApp->RecentFiles().Capacity(); ++i) {
        QAction* action = Action(ID_FILE_MRU_FILE1 + i);
        action->setVisible(i < files.size());
        if (i < files.size())
            action->setText(theApp->RecentFiles().MenuText(i));
    }
}

void CMainFrame::UpdateFrameMenu() {
    const bool circuit = GetActiveFrame() != nullptr;
    // The bar is rebuilt only when the app moves between having and not having an active circuit
    // window; the first call always builds it.
    if (m_menuBuilt && circuit == m_circuitMenuShown)
        return;
    m_menuBuilt = true;
    m_circuitMenuShown = circuit;
    // clear only takes the menus off the bar; they are children of the frame and are kept for the
    // next switch.
    menuBar()->clear();
    for (QMenu* menu : circuit ? m_circuitMenus : m_mainFrameMenus)
        menuBar()->addMenu(menu);
}

void CMainFrame::UpdateWindowList() {
    // The previous list, separator included, is deleted before each rebuild, so entries never pile
    // up.
    for (QAction* a : m_windowListActions)
        delete a;
    m_windowListActions.clear();
    const std::vector<CChildFrame*> frames = ChildFrames();
    CChildFrame* active = GetActiveFrame();
    int n = 0;
    for (CChildFrame* frame : frames) {
        // Closed windows and those past the ninth are skipped; with twelve windows open, only the
        // first nine in creation order appear.
        if (frame->IsClosed() || n == MaxWindowListEntries)
            continue;
        // A separator goes before the first entry only, so no windows means no separator.
        if (n == 0)
            m_windowListActions.push_back(m_windowMenu->addSeparator());
        ++n;
        QString title = frame->windowTitle();
        title.remove(QStringLiteral("[*]"));
        // "&" is doubled so a caption such as "A&B" shows as written instead of making B an
        // accelerator.
        title.replace(u'&', QStringLiteral("&&"));
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(n).arg(title));
        a->setStatusTip(TrText(QT_TRANSLATE_NOOP("Trafilane", "Active cette fenêtre")));
        a->setCheckable(true);
        a->setChecked(frame == active);
        // Through the QPointer, a window destroyed after the menu was built is skipped when its
        // entry is chosen.
        QPointer<CChildFrame> target(frame);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target != nullptr && !target->IsClosed())
                ActivateFrame(target);
        });
        m_windowListActions.push_back(a);
    }
}

// Minimised circuit windows in a row along the bottom of the area.
void CMainFrame::ArrangeIcons() {
    int x = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (CChildFrame* frame : ChildFrames()) {
        if (!frame->isMinimized() || frame->IsClosed())
            continue;
        const QSize size = frame->size();
        // Wraps to the left edge when the next icon would pass the right edge, but never for the
        // first in a row: in a 500-wide area, 160-wide icons go at 0, 160 and 320, then back to 0.
        if (x > 0 && x + size.width() > m_mdiArea->viewport()->width())
            x = 0;
        frame->move(x, bottom - size.height());
        x += size.width();
    }
}

// --- This frame's own commands ----------------------------------------------------------------

void CMainFrame::OnViewProperties() {
    // Without the dialog, the command does nothing.
    if (g_propDlg == nullptr)
        return;
    if (g_propDlg->isVisible())
        g_propDlg->hide();
    else
        g_propDlg->show();
}

bool CMainFrame::OnUpdateViewProperties(CCmdUI& ui) const {
    if (g_propDlg == nullptr) {
        // Reporting true settles the disabled state here, so the command goes no further down the
        // route.
        ui.Enable(false);
        return true;
    }
    ui.SetCheck(g_propDlg->isVisible() ? 1 : 0);
    return true;
}

bool CMainFrame::OnCommand(int id) {
    switch (id) {
    case ID_VIEW_PROPERTIES: OnViewProperties(); return true;
    case ID_VIEW_TOOLBAR: m_toolBar->setVisible(!m_toolBar->isVisible()); return true;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    case ID_VIEW_OVERVIEW: m_overviewDock->setVisible(!m_overviewDock->isVisible()); return true;
    case ID_VIEW_PLOTS: m_plotsDock->setVisible(!m_plotsDock->isVisible()); return true;
    case ID_FILE_EXPORT_IMAGE:
        if (CGraphView* view = theApp->GetActiveGraphView())
            ExportViewPicture(*view, this);
        return true;
    case ID_WINDOW_NEW:
        // Opens another circuit window on the active window's document.
        if (CChildFrame* frame = GetActiveFrame())
            theApp->DocTemplate().CreateNewFrame(frame->GetDocument());
        return true;
    case ID_WINDOW_CASCADE: m_mdiArea->cascadeSubWindows(); return true;
    case ID_WINDOW_TILE_HORZ: m_mdiArea->tileSubWindows(); return true;
    case ID_WINDOW_ARRANGE: ArrangeIcons(); return true;
    default: return false;
    }
}

bool CMainFrame::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_VIEW_PROPERTIES: return OnUpdateViewProperties(ui);
    case ID_VIEW_TOOLBAR: ui.SetCheck(m_toolBar->isVisible() ? 1 : 0); return true;
    case ID_VIEW_STATUS_BAR: ui.SetCheck(statusBar()->isVisible() ? 1 : 0); return true;
    case ID_VIEW_OVERVIEW: ui.SetCheck(m_overviewDock->isVisible() ? 1 : 0); return true;
    case ID_VIEW_PLOTS: ui.SetCheck(m_plotsDock->isVisible() ? 1 : 0); return true;
    case ID_FILE_EXPORT_IMAGE:
    case ID_WINDOW_NEW:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    // Each of these needs a circuit window and is enabled only while one is active.
    case ID_WINDOW_ARRANGE: ui.Enable(GetActiveFrame() != nullptr); return true;
    default: return false;
    }
}
