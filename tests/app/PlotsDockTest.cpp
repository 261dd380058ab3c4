#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/OverviewDock.h"
#include "app/PlotsDock.h"
#include "sim/MeasuresCsv.h"
#include "view/CommandIds.h"

#include <QAbstractAxis>
#include <QChartView>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A run the test drives tick by tick on its own thread.
void RunTicks(CGraphView* view, int ticks) {
    if (!view->Sim().m_running) {
        view->Sim().OnSimRun();
        view->Sim().SetTimerInterval(3600 * 1000); // ticks by hand
    }
    for (int i = 0; i < ticks; ++i)
        view->Sim().OnTimer(1);
}

} // namespace

class PlotsDockTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    // Each window keeps its own measures from its run's start; the dock shows the active one's.
    void followsTheActiveWindow() {
        AppSession app({SourcePath("examples/city.tfl")});
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        AppSession::Settle();
        const std::vector<CChildFrame*> frames = app.Frames();
        QCOMPARE(frames.size(), std::size_t{2});
        CPlotsDock* dock = app.Frame()->PlotsDock();
        QVERIFY(!dock->isVisible());
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_PLOTS));
        QVERIFY(dock->isVisible());
        RunTicks(frames[0]->GetActiveView(), 7);
        RunTicks(frames[1]->GetActiveView(), 3);

        for (CChildFrame* frame : {frames[0], frames[1], frames[0]}) {
            app.Frame()->ActivateFrame(frame);
            AppSession::Settle();
            CGraphView* view = frame->GetActiveView();
            QCOMPARE(dock->View(), view);
            dock->Refresh();
            QCOMPARE(dock->History().Ticks(), view->Sim().Series().Size());
        }
        QCOMPARE(dock->History().Ticks(), std::size_t{7});

        // A new run of the window starts its history again.
        CGraphView* first = frames[0]->GetActiveView();
        first->Sim().OnSimRun(); // stops
        RunTicks(first, 1);
        dock->Refresh();
        QCOMPARE(dock->History().Ticks(), std::size_t{1});

        for (CChildFrame* f : app.Frames())
            f->close();
        AppSession::Settle();
        QCOMPARE(dock->View(), nullptr);
        dock->Refresh();
        QCOMPARE(dock->History().Ticks(), std::size_t{0});
    }

    void exportsTheSeriesAsTheRunnerWritesIt() {
        AppSession app({SourcePath("examples/city.tfl")});
        CGraphView* view = app.View();
        CPlotsDock* dock = app.Frame()->PlotsDock();
        RunTicks(view, 5);
        dock->SetView(view);
        dock->Refresh();
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("series.csv"));
        QString error;
        QVERIFY(dock->ExportSeries(csv, error));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toStdString(), SeriesCsv(view->Sim().Series()));
        const QString png = dir.filePath(QStringLiteral("chart.png"));
        QVERIFY(dock->ExportImage(png, error));
        QVERIFY(!QImage(png).isNull());
        // An unwritable place: the reason, and no file.
        const QString missing = dir.filePath(QStringLiteral("missing/series.csv"));
        QVERIFY(!dock->ExportSeries(missing, error));
        QVERIFY(error.contains(missing));
        QVERIFY(!QFile::exists(missing));
    }

    void thinsLongRunsAndZoomPausesAutoScale() {
        CMeasureSeries series;
        for (int i = 0; i < 100000; ++i) {
            TickMeasures t;
            t.time = i;
            t.cars = i % 100;
            series.Add(t);
        }
        CPlotsDock dock(nullptr);
        dock.ShowSeries(&series);
        const QList<QPointF> points = dock.History().Points(CPlotHistory::Cars);
        QVERIFY(points.size() <= CPlotHistory::MaxPoints);
        QVERIFY(points.size() > CPlotHistory::MaxPoints / 2);
        QCOMPARE(points.first().x(), 0.0);
        // Thinned points are ticks at a fixed stride.
        QCOMPARE(points[1].x() - points[0].x(), static_cast<double>(dock.History().Stride()));
        QVERIFY(dock.AutoScale());
        // What a mouse zoom does to the axes.
        dock.TimeChart()->chart()->axes(Qt::Horizontal).first()->setRange(10, 50);
        QVERIFY(!dock.AutoScale());
        series.Add(TickMeasures{100000, 5000, 0, 0, 0, 0, 0, 0, 0, 0});
        dock.ShowSeries(&series);
        QVERIFY(!dock.AutoScale());
        dock.SetAutoScale(true);
        QVERIFY(dock.AutoScale());
    }

    // Choosing a measure starts the counting of the active window's run; none stops it.
    void heatmapChoiceStartsAndStopsTheCounting() {
        AppSession app({SourcePath("examples/city.tfl")});
        CGraphView* view = app.View();
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_HEATMAP_STOPPED));
        QCOMPARE(view->Heatmap().Measure(), HeatmapMeasure::Stopped);
        RunTicks(view, 2);
        QVERIFY(view->Sim().m_sim.UnitCountersOn());
        QCOMPARE(view->Sim().Traffic().unitCounters.size(),
                 static_cast<std::size_t>(view->Sim().m_sim.ActiveUnitCount()));
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_HEATMAP_NONE));
        QVERIFY(!view->Sim().m_sim.UnitCountersOn());
        QVERIFY(view->Sim().Traffic().unitCounters.empty());
    }

    // The docks' visibility is kept with the main window's state from one session to the next.
    void docksAreRememberedAcrossSessions() {
        {
            AppSession app({SourcePath("examples/city.tfl")});
            QVERIFY(app.Frame()->RouteCommand(ID_VIEW_PLOTS));
            QVERIFY(app.Frame()->RouteCommand(ID_VIEW_OVERVIEW));
            app.Frame()->close();
        }
        {
            AppSession app({SourcePath("examples/city.tfl")});
            QVERIFY(app.Frame()->PlotsDock()->isVisibleTo(app.Frame()));
            QVERIFY(app.Frame()->OverviewDock()->isVisibleTo(app.Frame()));
            QVERIFY(app.Frame()->RouteCommand(ID_VIEW_OVERVIEW));
            app.Frame()->close();
        }
        AppSession app({SourcePath("examples/city.tfl")});
        QVERIFY(app.Frame()->PlotsDock()->isVisibleTo(app.Frame()));
        QVERIFY(!app.Frame()->OverviewDock()->isVisibleTo(app.Frame()));
    }
};

static RegisterAppTest<PlotsDockTest> s_register;
#include "PlotsDockTest.moc"
