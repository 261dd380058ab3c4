#include "view/GraphView.h"

#include "view/PixelCanvas.h"
#include "view/SimFrame.h"
#include "view/ViewResources.h"

#include <QPainter>
#include <QThread>

#include <algorithm>

QRect CGraphView::VisiblePicture() const { return CurrentGeometry().VisiblePicture(); }

// The window's own drawing, aimed at `area` instead of the window: the same code draws both.
void CGraphView::RenderPicture(QImage& band, const QRect& area) {
    FrameGeometry g = CurrentGeometry();
    g.origin = area.topLeft();
    g.size = area.size();
    g.scale = 1;
    if (m_sim.m_running && m_sim.m_sim.IsBuilt()) {
        // The run's copy holds the heatmap's counters around the window only: the picture's
        // come from the run itself, once no tick is under way (it is then where its copy is).
        while (m_heatmap.IsOn() && m_sim.TickInFlight()) {
            QThread::msleep(1);
            m_sim.CollectTick();
        }
        CSimFrame frame(CViewResources::Instance());
        frame.Update(g, m_sim.Traffic(), [this](CPixelCanvas& c) { DrawNetwork(c, true); });
        band = frame.PaintInFrame(QRegion(QRect(QPoint(0, 0), g.size)));
        if (m_heatmap.IsOn()) {
            const int u = std::max(1, g.unitSize);
            CounterRequest request{.whole = false, .field = true, .which = CHeatmapOverlay::FieldOf(m_heatmap.Measure())};
            request.x0 = area.left() / u;
            request.y0 = area.top() / u;
            request.x1 = area.right() / u + 1;
            request.y1 = area.bottom() / u + 1;
            TrafficSnapshot values;
            values.counter.Take(m_sim.m_sim, request);
            QPainter painter(&band);
            CHeatmapOverlay overlay;
            overlay.SetMeasure(m_heatmap.Measure());
            overlay.Paint(painter, g, m_sim.m_sim, values, false);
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
