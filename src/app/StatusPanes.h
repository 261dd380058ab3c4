#pragma once

#include <QPoint>
#include <QString>

#include <optional>

class CGraphView;
class QKeyEvent;
class QLabel;
class QStatusBar;

enum IndicatorId : int {
    ID_INDICATOR_CELL = 800,
    ID_INDICATOR_UNIT = 801,
    ID_INDICATOR_SOURCE = 802,
    ID_INDICATOR_STATS = 803,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
};

// The status bar's panes after the message pane: statistics, cell, unit, road end, caps lock and
// num lock. Each pane is at least as wide as its format string, and widens to show its whole text.
class CStatusPanes {
public:
    explicit CStatusPanes(QStatusBar* bar);

    // Fills every pane from the active view (null: all empty) and the cursor's screen position.
    void Update(const CGraphView* view, QPoint globalCursor);
    // Lock states as far as the platform tells them through key events.
    void OnKeyEvent(const QKeyEvent* event);

    QLabel* Pane(int id) const;
    // The format string that sizes the pane.
    static const char* PaneFormat(int id);

    // Cell (800) or unit (801) under the cursor; empty outside the picture.
    static QString PositionText(int id, const CGraphView* view, QPoint globalCursor);
    // Cars born and gone at the road end under the cursor, while the simulation runs.
    static QString SourceText(const CGraphView* view, QPoint globalCursor);
    // The statistics of a running simulation.
    static QString StatsText(const CGraphView* view);

private:
    QLabel* AddPane(QStatusBar* bar, int id, bool permanent);
    static int PaneWidth(const QLabel* pane, const QString& text);
    static void SetPaneText(QLabel* pane, const QString& text);

    QLabel* m_idle = nullptr;
    QLabel* m_stats = nullptr;
    QLabel* m_cell = nullptr;
    QLabel* m_unit = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_caps = nullptr;
    QLabel* m_num = nullptr;
    std::optional<bool> m_capsLock;
    std::optional<bool> m_numLock;
};
