// The overview dock: follows the active circuit window, moves the view where it is clicked,
// frames the visible part, and shows the cars' density or the view's heatmap measure while the
// view's simulation runs.
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/OverviewDock.h"
#include "sim/TrafficSnapshot.h"
#include "view/HeatmapOverlay.h"

#include <QScrollBar>
#include <QTest>

namespace {

COverviewPanel* Panel(AppSession& app) { return app.Frame()->OverviewDock()->Panel(); }

bool Checked(AppSession& app, int id) {
    app.Frame()->UpdateCommandUI();
    return app.Frame()->Action(id)->isChecked();
}

// The cells the view's window shows.
QRectF VisibleCells(CGraphView& view) {
    const QRect v = view.VisiblePicture();
    const double c = view.m_cellSize;
    return {v.x() / c, v.y() / c, v.width() / c, v.height() / c};
}

} // namespace

class OverviewDockTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void commandShowsAndHidesTheDock() {
        AppSession app({SourcePath("examples/city.tfl")});
        QVERIFY(!app.Frame()->OverviewDock()->isVisible());
        QVERIFY(!Checked(app, ID_VIEW_OVERVIEW));
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_OVERVIEW));
        QVERIFY(app.Frame()->OverviewDock()->isVisible());
        QVERIFY(Checked(app, ID_VIEW_OVERVIEW));
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_OVERVIEW));
        QVERIFY(!app.Frame()->OverviewDock()->isVisible());
    }

    void followsTheActiveWindow() {
        AppSession app({SourcePath("examples/city.tfl"), SourcePath("examples/crossroad.tfl")});
        app.Frame()->RouteCommand(ID_VIEW_OVERVIEW);
        AppSession::Settle();
        const std::vector<CChildFrame*> frames = app.Frames();
        QCOMPARE(frames.size(), std::size_t(2));
        QCOMPARE(Panel(app)->View(), frames[1]->GetActiveView());
        app.Frame()->ActivateFrame(frames[0]);
        AppSession::Settle();
        QCOMPARE(Panel(app)->View(), frames[0]->GetActiveView());
        // The city is 29 x 34 cells.
        QVERIFY(Panel(app)->grab().size().isValid());
        QCOMPARE(Panel(app)->Map().Picture().size(),
                 QSize(29, 34) * Panel(app)->Map().PixelsPerCell());
        for (CChildFrame* f : app.Frames())
            f->close();
        AppSession::Settle();
        QCOMPARE(Panel(app)->View(), nullptr);
    }

    // A press centres the view's window on the cell under it; a drag follows; the frame always
    // shows the window's cells.
    void pressAndDragMoveTheView() {
        AppSession app({SourcePath("examples/city.tfl")});
        app.Frame()->RouteCommand(ID_VIEW_OVERVIEW);
        CGraphView& view = *app.View();
        view.SetCellSize(60);
        AppSession::Settle();
        COverviewPanel& panel = *Panel(app);
        (void)panel.grab();
        const COverviewMap& map = panel.Map();
        const QSize client = view.viewport()->size();
        QVERIFY(view.m_pixelWidth > client.width() && view.m_pixelHeight > client.height());

        const auto pointAtCell = [&](double x, double y) {
            return (map.CellsToPicture(QRectF(x, y, 0, 0)).topLeft() + QPointF(panel.PictureOrigin())).toPoint();
        };
        const auto expectCentredOn = [&](double x, double y) {
            const int hx = std::clamp(static_cast<int>(std::lround(x * 60 - client.width() / 2.0)), 0,
                                      view.horizontalScrollBar()->maximum());
            const int hy = std::clamp(static_cast<int>(std::lround(y * 60 - client.height() / 2.0)), 0,
                                      view.verticalScrollBar()->maximum());
            QCOMPARE(view.ScrollPosition(), (Point{hx, hy}));
            QCOMPARE(panel.VisibleFrame(), map.CellsToPicture(VisibleCells(view)));
        };
        QTest::mousePress(&panel, Qt::LeftButton, {}, pointAtCell(14, 17));
        expectCentredOn(14, 17);
        QTest::mouseMove(&panel, pointAtCell(20, 9));
        expectCentredOn(20, 9);
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, pointAtCell(20, 9));
        // Beyond the picture: the view stops at its end.
        QTest::mousePress(&panel, Qt::LeftButton, {}, pointAtCell(40, 40));
        QCOMPARE(view.ScrollPosition(),
                 (Point{view.horizontalScrollBar()->maximum(), view.verticalScrollBar()->maximum()}));
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, pointAtCell(40, 40));
        // The window scrolled by other means: the frame follows.
        view.horizontalScrollBar()->setValue(100);
        QCOMPARE(panel.VisibleFrame(), map.CellsToPicture(VisibleCells(view)));
    }

    // Ticks tint the roads while the run shows; stopping it gives the plain network back.
    void densityDuringARun() {
        AppSession app({SourcePath("examples/city.tfl")});
        app.Frame()->RouteCommand(ID_VIEW_OVERVIEW);
        AppSession::Settle();
        COverviewPanel& panel = *Panel(app);
        (void)panel.grab();
        const QImage network = panel.Map().Picture().copy();
        CGraphView& view = *app.View();
        QVERIFY(app.Frame()->RouteCommand(ID_SIM_RUN));
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        for (int i = 0; i < 30; ++i)
            view.Sim().OnTimer(1);
        QVERIFY(view.Sim().m_sim.CarCount() > 0);
        QVERIFY(panel.Map().LayerShown());
        QVERIFY(panel.Map().Picture() != network);
        QVERIFY(app.Frame()->RouteCommand(ID_SIM_RUN));
        QVERIFY(!panel.Map().LayerShown());
        QCOMPARE(panel.Map().Picture(), network);
    }

    // With a heatmap measure chosen, each pixel shows the mean of its road units' values on the
    // heatmap's scale; with none, the cars' density again.
    void heatmapDuringARun() {
        AppSession app({SourcePath("examples/city.tfl")});
        app.Frame()->RouteCommand(ID_VIEW_OVERVIEW);
        AppSession::Settle();
        COverviewPanel& panel = *Panel(app);
        CGraphView& view = *app.View();
        QVERIFY(app.Frame()->RouteCommand(ID_SIM_RUN));
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        view.Sim().OnTimer(1);
        (void)panel.grab();
        QCOMPARE(panel.ShownLayer()->Colours()[1], CDensityLayer().Colours()[1]);

        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_HEATMAP_STOPPED));
        for (int i = 0; i < 40; ++i)
            view.Sim().OnTimer(1);
        (void)panel.grab();
        QCOMPARE(panel.ShownLayer()->Colours()[1], CHeatmapOverlay::Viridis(1.0 / 255));
        const TrafficSnapshot& traffic = view.Sim().Traffic();
        const CSimulation& sim = view.Sim().m_sim;
        const double elapsed = static_cast<double>(traffic.stats.time - traffic.unitCountersSince);
        QVERIFY(elapsed > 0);
        const COverviewMap& map = panel.Map();
        QCOMPARE(map.CellsPerPixel(), 1);
        const int p = map.PixelsPerCell();
        int tinted = 0;
        for (int cy = 0; cy < view.GetDocument()->m_height; ++cy) {
            for (int cx = 0; cx < view.GetDocument()->m_width; ++cx) {
                double sum = 0;
                int roads = 0;
                for (int k = 0; k < 4; ++k) {
                    const int r = sim.RoadIndex(2 * cx + k % 2, 2 * cy + k / 2);
                    if (r < 0)
                        continue;
                    sum += static_cast<double>(sim.UnitCounters()[static_cast<std::size_t>(r)].stoppedSteps) / elapsed;
                    ++roads;
                }
                const QRgb shown = map.Picture().pixel(cx * p, cy * p);
                if (roads == 0 || shown == COverviewMap::Error)
                    continue;
                // Within one step of the scale of the mean: the sums are taken in single precision.
                const double level = std::clamp(sum / roads * 255.0, 0.0, 255.0);
                const auto near = [&](double l) {
                    return CHeatmapOverlay::Viridis(std::clamp(std::floor(l), 0.0, 255.0) / 255.0) == shown;
                };
                QVERIFY2(near(level) || near(level - 1) || near(level + 1) || (sum > 0 && near(1)),
                         qPrintable(QStringLiteral("cell %1, %2").arg(cx).arg(cy)));
                tinted += sum > 0 ? 1 : 0;
            }
        }
        QVERIFY(tinted > 10); // the run had queues to show

        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_HEATMAP_NONE));
        (void)panel.grab();
        QCOMPARE(panel.ShownLayer()->Colours()[1], CDensityLayer().Colours()[1]);
    }
};

static RegisterAppTest<OverviewDockTest> g_registerOverviewDockTest;
#include "OverviewDockTest.moc"
