#pragma once

#include <QObject>
#include <QPointer>

class CGraphView;
class CMainFrame;
class CPlotsDock;
class QAction;
class QActionGroup;
class QMenu;

// The display of the traffic's measures in the main window: the plots dock and the heatmap
// choice, both in the "Affichage" menus, following the active circuit window. The dock's place
// and visibility are kept with the main window's state across sessions.
class CMeasureMenus : public QObject {
    Q_OBJECT
public:
    explicit CMeasureMenus(CMainFrame* frame);

    CPlotsDock* PlotsDock() const { return m_dock; }
    QAction* PlotsAction() const;
    QMenu* HeatmapMenu() const { return m_heatmapMenu; }
    // The active window changed, or a tick may have run: the dock and the heatmap follow.
    void Follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CGraphView* ActiveView() const;
    void OnHeatmapChosen(int measure);
    void SyncHeatmapChoice();
    void AddToViewMenus();

    CMainFrame* m_frame;
    CPlotsDock* m_dock = nullptr;
    QMenu* m_heatmapMenu = nullptr;
    QActionGroup* m_heatmapChoices = nullptr;
    QPointer<CGraphView> m_view;
};

// The main window's state (docks, toolbars) as stored between sessions.
void SaveMainWindowState(const CMainFrame& frame);
void RestoreMainWindowState(CMainFrame& frame);
