#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/MeasureMenus.h"
#include "app/PlotsDock.h"
#include "sim/MeasuresCsv.h"

#include <QAbstractAxis>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

class PlotsDockTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    // Each window keeps its own measures from its run's start; the dock shows the active one's.
    void followsTheActiveWindow() {
        AppSession app({SourcePath("examples/city.tfl")});
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        AppSession::Settle();
        const auto frames = app.Frames();
        QCOMPARE(frames.size(), std::size_t{2});
        CGraphView* first = frames[0]->GetActiveView();
        CGraphView* second = frames[1]->GetActiveView();
        auto* dock = app.Frame()->findChild<CPlotsDock*>();
        QVERIFY(dock != nullptr);

        const auto runTicks = [&](CGraphView* view, int ticks) {
            app.Frame()->ActivateFrame(qobject_cast<CChildFrame*>(view->parentWidget()) != nullptr
                                           ? qobject_cast<CChildFrame*>(view->parentWidget())
                                           : nullptr);
            view->Sim().OnSimRun();
            view->Sim().OnSimPause(); // paused: the test drives the ticks
            for (int i = 0; i < ticks; ++i)
                view->Sim().OnTimer(1);
        };
        runTicks(first, 7);
        runTicks(second, 3);

        for (CChildFrame* frame : {frames[0], frames[1], frames[0]}) {
            app.Frame()->ActivateFrame(frame);
            AppSession::Settle();
            CGraphView* view = frame->GetActiveView();
            QCOMPARE(dock->View(), view);
            dock->Refresh();
            QCOMPARE(dock->History().Ticks(), view->Sim().m_series.Size());
        }
        QCOMPARE(dock->History().Ticks(), std::size_t{7});

        // A new run of the window starts its history again.
        first->Sim().OnSimRun(); // stops
        first->Sim().OnSimRun(); // starts anew
        first->Sim().OnSimPause();
        first->Sim().OnTimer(1);
        dock->Refresh();
        QCOMPARE(dock->History().Ticks(), std::size_t{1});
    }

    void exportsTheSeriesAsTheRunnerWritesIt() {
        AppSession app({SourcePath("examples/city.tfl")});
        CGraphView* view = app.View();
        auto* dock = app.Frame()->findChild<CPlotsDock*>();
        view->Sim().OnSimRun();
        view->Sim().OnSimPause();
        for (int i = 0; i < 5; ++i)
            view->Sim().OnTimer(1);
        dock->SetView(view);
        dock->Refresh();
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("series.csv"));
        QString error;
        QVERIFY(dock->ExportSeries(csv, error));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toStdString(), SeriesCsv(view->Sim().m_series));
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
        const auto points = dock.History().Points(CPlotHistory::Cars);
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

    void viewMenuOffersPlotsAndHeatmap() {
        AppSession app({SourcePath("examples/city.tfl")});
        auto* menus = app.Frame()->findChild<CMeasureMenus*>();
        QVERIFY(menus != nullptr);
        QMenu* heatmap = menus->HeatmapMenu();
        QCOMPARE(heatmap->title(), QStringLiteral("Carte de &chaleur"));
        // Choosing a measure starts the counting of the active window's simulation.
        CGraphView* view = app.View();
        heatmap->actions()[1]->trigger();
        QCOMPARE(view->Heatmap().Measure(), HeatmapMeasure::Occupancy);
        view->Sim().OnSimRun();
        QVERIFY(view->Sim().m_sim.Counters().On());
        heatmap->actions()[0]->trigger();
        QVERIFY(!view->Sim().m_sim.Counters().On());
        QVERIFY(!menus->PlotsDock()->isVisible());
        menus->PlotsAction()->trigger();
        QVERIFY(menus->PlotsDock()->isVisibleTo(app.Frame()));
    }
};

static RegisterAppTest<PlotsDockTest> s_register;
#include "PlotsDockTest.moc"
