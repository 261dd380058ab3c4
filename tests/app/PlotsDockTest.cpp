/*
 * Tests the plots dock, which charts the per-tick measures of the active view's simulation run.
 * The tests follow the dock's view through frame activation and closing, and compare its exports
 * with the runner's own CSV writer. They also check how CPlotHistory thins long series into a
 * bounded number of averaged points, both when synced once and tick by tick. Two more tests cover
 * the heatmap commands that switch unit counting on and off, and dock visibility kept across
 * sessions.
 */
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

#include <cmath>

namespace {

// A run the test drives tick by tick on its own thread.
void RunTicks(CGraphView* view, int ticks) {
    // OnSimRun is only called when the run is stopped. Calling it on a running sim stops it, as
    // the test further down relies on.
    if (!view->Sim().m_running) {
        view->Sim().OnSimRun();
        // A one-hour interval keeps the real timer from adding ticks, so the tick counts asserted
        // below are exact.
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
        // Opens a second window on the same document, so the two views can run separate
        // simulations.
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        AppSession::Settle();
        const std::vector<CChildFrame*> frames = app.Frames();
        QCOMPARE(frames.size(), std::size_t{2});
        CPlotsDock* dock = app.Frame()->PlotsDock();
        QVERIFY(!dock->isVisible());
        // The dock starts hidden and this command shows it.
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_PLOTS));
        QVERIFY(dock->isVisible());
        RunTicks(frames[0]->GetActiveView(), 7);
        RunTicks(frames[1]->GetActiveView(), 3);

        // Visits frames[0] last, so the history left in the dock after the loop belongs to the
        // 7-tick run.
        for (CChildFrame* frame : {frames[0], frames[1], frames[0]}) {
            app.Frame()->ActivateFrame(frame);
            AppSession::Settle();
            CGraphView* view = frame->GetActiveView();
            QCOMPARE(dock->View(), view);
            dock->Refresh();
            // Refresh pulls the active view's series, one history tick per recorded tick.
            QCOMPARE(dock->History().Ticks(), view->Sim().Series().Size());
        }
        QCOMPARE(dock->History().Ticks(), std::size_t{7});

        // A new run of the window starts its history again.
        CGraphView* first = frames[0]->GetActiveView();
        first->Sim().OnSimRun(); // stops
        RunTicks(first, 1);
        dock->Refresh();
        // The history of a new run starts empty, so it holds the single tick run since the restart
        // rather than 7 + 1.
        QCOMPARE(dock->History().Ticks(), std::size_t{1});

        for (CChildFrame* f : app.Frames())
            f->close();
        AppSession::Settle();
        // Once every frame is closed the dock has no view, and refreshing empties its history.
        QCOMPARE(dock->View(), nullptr);
        dock->Refresh();
        QCOMPARE(dock->History().Ticks(), std::size_t{0});
    }

    void exportsTheSeriesAsTheRunnerWritesIt() {
        AppSession app({SourcePath("examples/city.tfl")});
        CGraphView* view = app.View();
        CPlotsDock* dock = app.Frame()->PlotsDock();
        RunTicks(view, 5);
        // The view is set by hand because no frame activation happens here to attach the dock to
        // it.
        dock->SetView(view);
        dock->Refresh();
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("series.csv"));
        QString error;
        QVERIFY(dock->ExportSeries(csv, error));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The CSV must match SeriesCsv byte for byte, so the dock and the runner write the same
        // format.
        QCOMPARE(file.readAll().toStdString(), SeriesCsv(view->Sim().Series()));
        const QString png = dir.filePath(QStringLiteral("chart.png"));
        QVERIFY(dock->ExportImage(png, error));
        QVERIFY(!QImage(png).isNull());
        // An unwritable place: the reason, and no file.
        const QString missing = dir.filePath(QStringLiteral("missing/series.csv"));
        QVERIFY(!dock->ExportSeries(missing, error));
        // The parent directory does not exist, so the export fails. The error text names the path
        // it tried.
        QVERIFY(error.contains(missing));
        QVERIFY(!QFile::exists(missing));
    }

    void thinsLongRunsAndZoomPausesAutoScale() {
        CMeasureSeries series;
        // With 100000 ticks of cars = i % 100 the series is long enough to force thinning.
        for (int i = 0; i < 100000; ++i) {
            TickMeasures t;
            t.time = i;
            t.cars = i % 100;
            series.Add(t);
        }
        CPlotsDock dock(nullptr);
        dock.ShowSeries(&series);
        const QList<QPointF> points = dock.History().Points(CPlotHistory::Cars);
        // The stride is picked so that the point count lands in (MaxPoints / 2, MaxPoints].
        QVERIFY(points.size() <= CPlotHistory::MaxPoints);
        QVERIFY(points.size() > CPlotHistory::MaxPoints / 2);
        // Each point is the mean of `stride` ticks, at their middle.
        const auto stride = static_cast<int>(dock.History().Stride());
        // A point averages ticks k * stride to (k + 1) * stride - 1 and sits at their mean time.
        // With a stride of 4 the first point is at 1.5 and averages cars 0..3, giving 1.5.
        QCOMPARE(points.first().x(), (stride - 1) / 2.0);
        QCOMPARE(points[1].x() - points[0].x(), static_cast<double>(stride));
        // Checks the first, second, eighth and last points. A partial last group would fail the
        // check, since it divides by the full stride.
        for (const auto k : {qsizetype{0}, qsizetype{1}, qsizetype{7}, points.size() - 1}) {
            double cars = 0;
            for (auto i = k * stride; i < (k + 1) * stride; ++i)
                cars += static_cast<double>(i % 100);
            QCOMPARE(points[k].y(), cars / stride);
        }
        QVERIFY(dock.AutoScale());
        // What a mouse zoom does to the axes.
        dock.TimeChart()->chart()->axes(Qt::Horizontal).first()->setRange(10, 50);
        QVERIFY(!dock.AutoScale());
        series.Add(TickMeasures{100000, 5000, 0, 0, 0, 0, 0, 0, 0, 0});
        // New data does not turn autoscale back on. Only SetAutoScale(true) does.
        dock.ShowSeries(&series);
        QVERIFY(!dock.AutoScale());
        dock.SetAutoScale(true);
        QVERIFY(dock.AutoScale());
    }

    // A run watched tick by tick (the stride doubling and the points merging as it grows) ends
    // with the curves of the same run seen at once; mean trip times are weighted by arrivals.
    void thinnedCurvesDoNotDependOnHowTheRunWasWatched() {
        CMeasureSeries series;
        CPlotHistory watched;
        // Syncing after each of the 9000 adds makes the history double its stride and merge points
        // as it grows. Its result must match a single sync of the whole series.
        for (int i = 0; i < 9000; ++i) {
            TickMeasures t;
            t.time = 5 * i;
            t.cars = i % 37;
            t.births = (i % 3) / 5.0;
            // Every fourth tick has no arrivals and a zero trip time, so plain averaging of trip
            // times would differ from the arrival-weighted mean checked below.
            t.arrivals = i % 4 == 0 ? 0 : (i % 7) / 5.0;
            t.meanTripTime = t.arrivals > 0 ? 20 + i % 11 : 0;
            t.density = (i % 50) / 100.0;
            t.flow = (i % 30) / 100.0;
            series.Add(t);
            watched.Sync(series);
        }
        CPlotHistory atOnce;
        atOnce.Sync(series);
        QCOMPARE(watched.Stride(), atOnce.Stride());
        // With 9000 ticks the stride has doubled at least three times.
        QVERIFY(atOnce.Stride() >= 8);
        for (int c = 0; c < CPlotHistory::CurveCount; ++c) {
            const auto curve = static_cast<CPlotHistory::Curve>(c);
            QCOMPARE(watched.Points(curve).size(), atOnce.Points(curve).size());
            for (qsizetype k = 0; k < atOnce.Points(curve).size(); ++k) {
                // Compared within 1e-9 rather than exactly, since merging pairs of means may round
                // differently from averaging once.
                QVERIFY(std::abs(watched.Points(curve)[k].x() - atOnce.Points(curve)[k].x()) < 1e-9);
                QVERIFY(std::abs(watched.Points(curve)[k].y() - atOnce.Points(curve)[k].y()) < 1e-9);
            }
        }
        // The trip time of the third point, by hand.
        const auto stride = static_cast<int>(atOnce.Stride());
        double trips = 0;
        double arrivals = 0;
        // The third point covers ticks 2 * stride to 3 * stride - 1. Each tick's mean trip time
        // counts in proportion to its arrivals, and ticks without arrivals add nothing.
        for (int i = 2 * stride; i < 3 * stride; ++i) {
            const TickMeasures& t = series.Ticks()[static_cast<std::size_t>(i)];
            trips += t.meanTripTime * t.arrivals;
            arrivals += t.arrivals;
        }
        QVERIFY(std::abs(atOnce.Points(CPlotHistory::MeanTrip)[2].y() - trips / arrivals) < 1e-9);
    }

    // Choosing a measure starts the counting of the active window's run; none stops it.
    void heatmapChoiceStartsAndStopsTheCounting() {
        AppSession app({SourcePath("examples/city.tfl")});
        CGraphView* view = app.View();
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_HEATMAP_STOPPED));
        QCOMPARE(view->Heatmap().Measure(), HeatmapMeasure::Stopped);
        RunTicks(view, 2);
        // Counting is on only after the run has ticked with a measure chosen. The counter then
        // reports the field that matches the chosen measure.
        QVERIFY(view->Sim().m_sim.UnitCountersOn());
        QVERIFY(view->Sim().Traffic().counter.taken);
        QVERIFY(view->Sim().Traffic().counter.which == UnitCounterField::Stopped);
        // Choosing no measure turns the counters off and clears the taken flag.
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_HEATMAP_NONE));
        QVERIFY(!view->Sim().m_sim.UnitCountersOn());
        QVERIFY(!view->Sim().Traffic().counter.taken);
    }

    // The docks' visibility is kept with the main window's state from one session to the next.
    void docksAreRememberedAcrossSessions() {
        {
            AppSession app({SourcePath("examples/city.tfl")});
            QVERIFY(app.Frame()->RouteCommand(ID_VIEW_PLOTS));
            QVERIFY(app.Frame()->RouteCommand(ID_VIEW_OVERVIEW));
            // Closing the main window stores its state, dock visibility included, for the next
            // session.
            app.Frame()->close();
        }
        {
            AppSession app({SourcePath("examples/city.tfl")});
            // isVisibleTo asks whether the dock would show with the main window, whether or not
            // that window is on screen yet.
            QVERIFY(app.Frame()->PlotsDock()->isVisibleTo(app.Frame()));
            QVERIFY(app.Frame()->OverviewDock()->isVisibleTo(app.Frame()));
            // Hides the overview, so the third session checks that a change made in a restored
            // session is stored again.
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
