#pragma once

#include "view/HeatmapLayer.h"
#include "view/OverviewMap.h"

#include <QDockWidget>
#include <QPointer>
#include <QWidget>

class CGraphView;

// The whole circuit of one view in a small picture, with the part its window shows framed; a
// press or a drag there brings that place to the middle of the window. While the view's
// simulation runs, the roads are tinted by the view's heatmap measure when one is chosen and
// counted, else by the cars' density.
class COverviewPanel : public QWidget {
    Q_OBJECT
public:
    // The picture follows the panel's size up to this side: beyond it a tick on the largest
    // grid would cost more than it shows.
    static constexpr int MaxSide = 360;

    explicit COverviewPanel(QWidget* parent = nullptr);

    void SetView(CGraphView* view);
    CGraphView* View() const { return m_view; }
    // What tints the roads during a run, whatever the view shows (not owned; it must outlive
    // its use here); null: the view's heatmap measure or the cars' density.
    void SetLayer(IOverviewLayer* layer);
    // What tints the roads now, or null outside a run.
    const IOverviewLayer* ShownLayer() const { return m_map.LayerShown() ? m_shownLayer : nullptr; }
    const COverviewMap& Map() const { return m_map; }
    // The window's visible part on the picture, in picture pixels.
    QRectF VisibleFrame() const { return m_frame; }
    // Where the picture's top-left corner lies in this widget.
    QPoint PictureOrigin() const;

    // What the view tells: its network changed; a tick ran or the run started or stopped; its
    // heatmap measure changed.
    void OnNetworkChanged();
    void OnSimulationChanged();
    void OnHeatmapChanged();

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
    IOverviewLayer& LayerFor(const CGraphView& view);
    void UpdateFrame();
    void CenterViewOn(const QPoint& widgetPoint);
    QRect FrameRect(const QRectF& frame) const;

    QPointer<CGraphView> m_view;
    std::vector<QMetaObject::Connection> m_connections;
    COverviewMap m_map;
    CDensityLayer m_density;
    CHeatmapLayer m_heatmap;
    IOverviewLayer* m_layer = nullptr;
    const IOverviewLayer* m_shownLayer = nullptr;
    bool m_layerChanged = true;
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
