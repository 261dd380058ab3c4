// The plots dock's update with a long history, and the heatmap's drawing over a window of a
// 1000 x 1000 circuit at every zoom, alone and within a tick of the window next to the same
// tick without it.
#include "app/PlotsDock.h"
#include "model/Doc.h"
#include "sim/Measures.h"
#include "sim/Random.h"
#include "sim/SimSnapshot.h"
#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"
#include "support/CityBuilder.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GraphView.h"
#include "view/HeatmapOverlay.h"
#include "view/SimFrame.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

// CPU time of this thread: the machine is shared, wall time would count the others' work.
qint64 ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

class MeasuresViewBench : public QObject {
    Q_OBJECT
private slots:
    // One more tick into a dock already holding 100,000: the thinned curves are handed to the
    // charts again (Qt's repaint apart).
    void plotsUpdateWithLongHistory() {
        CMeasureSeries series;
        for (int i = 0; i < 100000; ++i)
            series.Add(Tick(i));
        CPlotsDock dock(nullptr);
        dock.resize(600, 400);
        dock.ShowSeries(&series);
        int next = 100000;
        QBENCHMARK {
            series.Add(Tick(next++));
            dock.ShowSeries(&series);
        }
    }

    void heatmapPaint_data() {
        QTest::addColumn<int>("cellSize");
        for (int size = 16; size <= 60; size += 4)
            QTest::newRow(qPrintable(QStringLiteral("cell %1").arg(size))) << size;
    }
    // Over a full-HD window in the middle of the circuit, after a run with counting on.
    void heatmapPaint() {
        QFETCH(int, cellSize);
        Sim();
        FrameGeometry g;
        g.unitSize = cellSize / 2;
        g.picture = QSize(m_sim->UnitWidth() * g.unitSize, m_sim->UnitHeight() * g.unitSize);
        g.size = QSize(1920, 1080);
        g.origin = QPoint(g.picture.width() / 2, g.picture.height() / 2);
        QImage window(g.size, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::white);
        // The values of the window's units, as a window's copy of the run holds them.
        CounterRequest request{.whole = false, .field = true, .which = UnitCounterField::Occupied};
        request.x0 = g.origin.x() / g.unitSize;
        request.y0 = g.origin.y() / g.unitSize;
        request.x1 = (g.origin.x() + g.size.width()) / g.unitSize + 1;
        request.y1 = (g.origin.y() + g.size.height()) / g.unitSize + 1;
        m_traffic.Take(*m_sim, true, request);
        CHeatmapOverlay overlay;
        overlay.SetMeasure(HeatmapMeasure::Occupancy);
        QBENCHMARK {
            QPainter painter(&window);
            overlay.Paint(painter, g, *m_sim, m_traffic);
        }
    }

    void tickDrawing_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<int>("measure");
        const auto none = static_cast<int>(HeatmapMeasure::None);
        const auto occupancy = static_cast<int>(HeatmapMeasure::Occupancy);
        for (const int size : {16, 32, 60}) {
            QTest::newRow(qPrintable(QStringLiteral("cell %1, plain").arg(size))) << size << none;
            QTest::newRow(qPrintable(QStringLiteral("cell %1, heatmap").arg(size))) << size << occupancy;
        }
        // Passages need the busiest unit of the whole network for their scale.
        QTest::newRow("cell 16, passages heatmap") << 16 << static_cast<int>(HeatmapMeasure::Passages);
    }
    // The window's redraw of a tick, with the occupancy heatmap or without, over a full-HD
    // window of the top-left corner, where the cars come in (with the heatmap, the mean of the
    // ticks in between whole redraws and of those the window's clock asked for). Every row
    // starts from the same state of the run, counting on, so that the same traffic is drawn.
    // The window's copy of the run, which the worker takes at the end of each tick while the
    // window draws the last one, is measured apart (here on this thread); the step runs
    // outside the measure.
    void tickDrawing() {
        QFETCH(int, cellSize);
        QFETCH(int, measure);
        const bool heatmap = measure != static_cast<int>(HeatmapMeasure::None);
        CGraphView& view = View();
        view.SetCellSize(cellSize);
        view.SetHeatmap(static_cast<HeatmapMeasure>(measure));
        view.Sim().SetUnitCounting(true);
        ISimHost& host = view;
        CSimulation& sim = view.Sim().m_sim;
        // Every row draws the same ticks of the same run: the corner fills as the run goes on,
        // and a row that followed another would draw more cars than it.
        if (!m_tickStart)
            m_tickStart = TakeSnapshot(sim, m_viewRandom);
        else
            QVERIFY(RestoreSnapshot(sim, m_viewRandom, *m_tickStart));
        view.Sim().RefreshTraffic();
        // The heatmap's rolling slices follow the clock. In a run the worker steps and copies
        // while the window draws, and the ticks come at the pace of the slower of the two; here
        // both run on this thread in turn, so the clock is moved by the larger of the two CPU
        // times at each tick rather than read (the wall time would count the step and the
        // drawing both, and any wait for a core, and draw larger slices than a run does).
        qint64 clockNs = 0;
        view.m_heatmapClock = [&clockNs] { return clockNs / 1000000; };
        host.RenderSimBackground();
        host.RedrawNow(); // the whole frame after the zoom, not measured
        // TRAFILANE_BENCH_TICKS: more ticks, for a profiler or steadier means.
        static const int Ticks = std::max(15, qEnvironmentVariableIntValue("TRAFILANE_BENCH_TICKS"));
        // TRAFILANE_BENCH_TICK_US: the clock moved by this much at every tick instead, for a
        // profiler that slows the program down (the slices would follow its slower clock).
        static const qint64 FixedTickNs = 1000 * qint64{qEnvironmentVariableIntValue("TRAFILANE_BENCH_TICK_US")};
        qint64 total = 0;
        qint64 copying = 0;
        qint64 stepping = 0; // the step and the copy
        qint64 lastDrawing = 0;
        // How many road units of the copy (the window and around it) change their step of the
        // scale from one tick to the next, outside the measure.
        std::size_t roads = 0;
        std::size_t changedSteps = 0;
        std::vector<std::uint16_t> before;
        for (int i = 0; i < Ticks; ++i) {
            if (heatmap)
                before = view.Sim().Traffic().counter.levels;
            const qint64 stepStart = ThreadNanoseconds();
            sim.Step();
            const qint64 copyStart = ThreadNanoseconds();
            view.Sim().RefreshTraffic();
            const qint64 start = ThreadNanoseconds();
            clockNs += FixedTickNs > 0 ? FixedTickNs : std::max(start - stepStart, lastDrawing);
            host.RedrawNow();
            lastDrawing = ThreadNanoseconds() - start;
            total += lastDrawing;
            copying += start - copyStart;
            stepping += start - stepStart;
            const std::vector<std::uint16_t>& after = view.Sim().Traffic().counter.levels;
            if (heatmap && before.size() == after.size())
                for (std::size_t k = 0; k < after.size(); ++k) {
                    roads += after[k] != CounterCopy::NoRoad ? 1 : 0;
                    changedSteps += after[k] != CounterCopy::NoRoad && after[k] != before[k] ? 1 : 0;
                }
        }
        if (heatmap && roads > 0)
            qInfo("cell size %d: %.1f %% of the road units in and around the window change their step at a tick "
                  "(%lld steps counted)",
                  cellSize, 100.0 * static_cast<double>(changedSteps) / static_cast<double>(roads),
                  static_cast<long long>(view.Sim().Traffic().counter.elapsed));
        const double ms = static_cast<double>(total) / 1e6 / Ticks;
        const double copyMs = static_cast<double>(copying) / 1e6 / Ticks;
        qInfo("cell size %d, %s: %.2f ms CPU a tick's drawing (window's thread), %.2f ms CPU its copy of the "
              "run (worker's thread)",
              cellSize, qPrintable(heatmap ? CHeatmapOverlay::MeasureName(static_cast<HeatmapMeasure>(measure)) : QStringLiteral("plain")),
              ms, copyMs);
        qInfo("cell size %d: the step and the copy %.2f ms CPU a tick: the heatmap's clock moved by %.2f ms a tick",
              cellSize, static_cast<double>(stepping) / 1e6 / Ticks, static_cast<double>(clockNs) / 1e6 / Ticks);
        view.m_heatmapClock = nullptr;
        // With the heatmap, the whole window is drawn again a few times a second, whatever
        // changed: what one such redraw costs.
        if (heatmap) {
            const qint64 start = ThreadNanoseconds();
            for (int i = 0; i < 5; ++i)
                view.viewport()->repaint();
            qInfo("cell size %d, whole window with the heatmap: %.2f ms CPU", cellSize,
                  static_cast<double>(ThreadNanoseconds() - start) / 1e6 / 5);
        }
        QTest::setBenchmarkResult(ms, QTest::WalltimeMilliseconds); // CPU time
    }

private:
    CGraphView& View() {
        if (m_view)
            return *m_view;
        m_dense = DenseCity();
        m_view = std::make_unique<CGraphView>(m_dense.get(), m_tools, m_viewRandom);
        m_view->resize(1920, 1080);
        m_view->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_view.get());
        m_view->OnCommand(ID_SIM_RUN);
        m_view->Sim().OnSimPause(); // no ticks of its own while measuring
        for (int i = 0; i < 200; ++i)
            m_view->Sim().m_sim.Step();
        return *m_view;
    }

    static std::unique_ptr<CDoc> DenseCity() {
        CityOptions options;
        options.roadLength = 2;
        options.columns = 199;
        options.rows = 199;
        return MakeCityDoc(options);
    }

    static TickMeasures Tick(int i) {
        TickMeasures t;
        t.time = i;
        t.cars = 1000 + i % 300;
        t.births = (i % 7) / 3.0;
        t.arrivals = (i % 5) / 2.0;
        t.refused = (i % 3) / 4.0;
        t.meanTripTime = 40 + i % 20;
        t.density = 0.1 + (i % 100) / 500.0;
        t.flow = 0.05 + (i % 50) / 400.0;
        return t;
    }

    void Sim() {
        if (m_sim)
            return;
        m_doc = DenseCity();
        m_sim = std::make_unique<CSimulation>(m_random);
        m_sim->BuildUnitGraph(*m_doc);
        m_sim->SetUnitCounters(true);
        for (int i = 0; i < 200; ++i)
            m_sim->Step();
        m_traffic.Take(*m_sim, true);
    }

    CMtRandom m_random{1};
    std::unique_ptr<CDoc> m_doc;
    std::unique_ptr<CSimulation> m_sim;
    TrafficSnapshot m_traffic;
    CMtRandom m_viewRandom{1};
    std::optional<SimSnapshot> m_tickStart; // the run where each row of tickDrawing starts
    CEditTools m_tools;
    std::unique_ptr<CDoc> m_dense;
    std::unique_ptr<CGraphView> m_view;
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MeasuresViewBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "MeasuresViewBench.moc"
