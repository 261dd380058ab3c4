#include "view/GraphView.h"

#include "view/PixelCanvas.h"
#include "view/SimFrame.h"
#include "view/ViewResources.h"

#include <QPainter>

QRect CGraphView::VisiblePicture() const { return CurrentGeometry().VisiblePicture(); }

// The window's own drawing, aimed at `area` instead of the window: the same code draws both.
void CGraphView::RenderPicture(QImage& band, const QRect& area) {
    FrameGeometry g = CurrentGeometry();
    g.origin = area.topLeft();
    g.size = area.size();
    g.scale = 1;
    if (m_sim.m_running && m_sim.m_sim.IsBuilt()) {
        CSimFrame frame(CViewResources::Instance());
        frame.Update(g, m_sim.Traffic(), [this](CPixelCanvas& c) { DrawNetwork(c, true); });
        band = frame.PaintInFrame(QRegion(QRect(QPoint(0, 0), g.size)));
        if (m_heatmap.IsOn()) {
            QPainter painter(&band);
            CHeatmapOverlay overlay;
            overlay.SetMeasure(m_heatmap.Measure());
            g.origin = area.topLeft();
            overlay.Paint(painter, g, m_sim.m_sim, m_sim.Traffic(), false);
        }
        return;
    }
    if (band.size() != area.size() || band.format() != QImage::Format_RGB32)
        band = QImage(area.size(), QImage::Format_RGB32);
    band.fill(g.window);
    CPixelCanvas canvas(band, g.origin, 1);
    canvas.SetClip(g.VisiblePicture());
    DrawNetwork(canvas, false);
}
