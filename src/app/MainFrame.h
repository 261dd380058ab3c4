#pragma once

#include "view/CmdTarget.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <span>
#include <vector>

class CChildFrame;
class COverviewDock;
class CPlotsDock;
class CStatusPanes;
class QActionGroup;
class QKeyEvent;
class QMdiArea;
class QMenu;
class QToolBar;
class QUndoGroup;
struct MenuEntry;

// The application's top window: the circuit windows inside an MDI area, the menu bar (one while
// no circuit window is active, another while one is), the toolbar with the simulation control
// bar below it, and the status bar. Commands from menus, keys and the toolbar go through
// RouteCommand: the active view, its document, the circuit window, this frame, the application.
class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // --- Circuit windows ---------------------------------------------------------------------
    CChildFrame* GetActiveFrame() const;
    std::vector<CChildFrame*> ChildFrames() const;
    void AddChildFrame(CChildFrame* frame);
    void ActivateFrame(CChildFrame* frame);
    // A circuit window has agreed to close: its view is told it loses activation now.
    void OnFrameClosing(CChildFrame* frame);
    void CloseAllWithoutAsking();
    QMdiArea* MdiArea() const { return m_mdiArea; }

    // --- Commands ------------------------------------------------------------------------------
    // Runs the update first: a disabled command is not carried out. True when carried out.
    bool RouteCommand(int id);
    // The command's state as the route decides it; disabled when no stage knows the command.
    void RouteUpdate(CCmdUI& ui);
    QAction* Action(int id) const;
    // Every action standing for the command (menu texts differ between the two menu bars).
    std::vector<QAction*> ActionsFor(int id) const;
    // Menu 128 or 129 after the active circuit window changed.
    void UpdateFrameMenu();
    bool IsCircuitMenuShown() const { return m_circuitMenuShown; }
    QList<QMenu*> MainFrameMenus() const { return m_mainFrameMenus; }
    QList<QMenu*> CircuitMenus() const { return m_circuitMenus; }
    void UpdateCommandUI();
    // A key of the numeric keypad bound to a command, pressed in this window: carried out, and
    // true. The other keys are the actions' shortcuts.
    bool TranslateKeypadKey(QObject* receiver, const QKeyEvent* event);
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolBar* ControlBar() const { return m_controlBar; }
    COverviewDock* OverviewDock() const { return m_overviewDock; }
    CPlotsDock* PlotsDock() const { return m_plotsDock; }
    // The undo stacks of all documents; the active one is the active window's document's.
    QUndoGroup& UndoGroup() { return *m_undoGroup; }

    // --- Status bar --------------------------------------------------------------------------
    CStatusPanes& StatusPanes() { return *m_panes; }
    void UpdateStatusPanes();
    void ShowStatusMessage(const QString& text);
    void OnKeyEventSeen(const QKeyEvent* event);

    // Idle work: activation, menu bar, command states, panes.
    void OnIdleUpdate();
    // "Trafilane - <circuit window's caption>" with its modified mark, whatever the window's
    // state; "Trafilane" alone without a circuit window.
    void UpdateTitle();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // Set by main(): closing the frame ends the program.
    bool m_quitOnClose = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // MainFrameCommands.cpp
    void CreateActions();
    QAction* ActionForMenu(int id, const char* text);
    QList<QMenu*> BuildMenuBar(std::span<const MenuEntry> entries);
    void CreateToolBar();
    void UpdateRecentFileActions();
    void UpdateWindowList();
    void ArrangeIcons();
    std::vector<CCmdTarget*> CommandRoute() const;

    void OnSubWindowActivated();
    void SyncActiveView();
    void OnViewProperties();
    bool OnUpdateViewProperties(CCmdUI& ui) const;

    QMdiArea* m_mdiArea = nullptr;
    QUndoGroup* m_undoGroup = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_controlBar = nullptr;
    std::unique_ptr<CStatusPanes> m_panes; // its labels belong to the status bar
    COverviewDock* m_overviewDock = nullptr;
    CPlotsDock* m_plotsDock = nullptr;

    std::map<int, QAction*> m_actions;
    std::vector<std::pair<int, QAction*>> m_menuOnlyActions;
    QActionGroup* m_toolGroup = nullptr;
    QAction* m_recentPlaceholder = nullptr;
    QMenu* m_windowMenu = nullptr;
    std::vector<QAction*> m_windowListActions;
    QList<QMenu*> m_mainFrameMenus;
    QList<QMenu*> m_circuitMenus;
    bool m_circuitMenuShown = false;
    bool m_menuBuilt = false;
    bool m_settingTitle = false;

    QPointer<CChildFrame> m_activeFrame;
};
