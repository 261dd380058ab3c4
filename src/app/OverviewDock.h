#pragma once

#include "view/OverviewMap.h"

#include <QDockWidget>
#include <QPointer>
#include <QWidget>

class CGraphView;

// The whole circuit of one view in a small picture, with the part its window shows framed; a
// press or a drag there brings that place to the middle of the window. While the view's
// simulation runs, the cars' density tints the roads.
class COverviewPanel : public QWidget {
    Q_OBJECT
public:
    // The picture follows the panel's size up to this side: beyond it a tick on the largest
    // grid would cost more than it shows.
    static constexpr int MaxSide = 360;

    explicit COverviewPanel(QWidget* parent = nullptr);

    void SetView(CGraphView* view);
    CGraphView* View() const { return m_view; }
    // What tints the roads during a run (not owned; it must outlive its use here); null: the
    // cars' density.
    void SetLayer(IOverviewLayer* layer);
    const COverviewMap& Map() const { return m_map; }
    // The window's visible part on the picture, in picture pixels.
    QRectF VisibleFrame() const { return m_frame; }
    // Where the picture's top-left corner lies in this widget.
    QPoint PictureOrigin() const;

    // What the view tells: its network changed; a tick ran or the run started or stopped.
    void OnNetworkChanged();
    void OnSimulationChanged();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The view is being destroyed: nothing of it may be read any more, not even its type.
    void ForgetView();
    void RefreshNetwork();
    void RefreshTraffic();
    void UpdateFrame();
    void CenterViewOn(const QPoint& widgetPoint);
    QRect FrameRect(const QRectF& frame) const;

    QPointer<CGraphView> m_view;
    std::vector<QMetaObject::Connection> m_connections;
    COverviewMap m_map;
    CDensityLayer m_density;
    IOverviewLayer* m_layer = &m_density;
    bool m_networkDirty = true;
    bool m_trafficDirty = false;
    bool m_counted = false;
    QRectF m_frame;
};

// "Affichage > Vue d'ensemble": the panel in a dock beside the circuit windows, following the
// active one.
class COverviewDock : public QDockWidget {
    Q_OBJECT
public:
    explicit COverviewDock(QWidget* parent = nullptr);
    COverviewPanel* Panel() const { return m_panel; }

private:
    COverviewPanel* m_panel;
};
