// The overview dock on the largest city (998 x 998 cells, 110 x 110 crossroads): what a
// simulation tick costs it (cars' density or heatmap), and what an edit of the network costs it,
// next to the step.
#include "app/OverviewDock.h"
#include "model/Doc.h"
#include "sim/Random.h"
#include "support/CityBuilder.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GraphView.h"
#include "view/HeatmapOverlay.h"
#include "view/PngExport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// CPU time of this thread: the machine is shared, wall time would count the others' work.
qint64 ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The mean CPU time of `runs` calls of f, as the benchmark's result.
template <class F>
void MeasureCpu(int runs, F&& f) {
    const qint64 start = ThreadNanoseconds();
    for (int i = 0; i < runs; ++i)
        f();
    const double ms = static_cast<double>(ThreadNanoseconds() - start) / 1e6 / runs;
    qInfo("%.2f ms CPU", ms);
    QTest::setBenchmarkResult(ms, QTest::WalltimeMilliseconds);
}

} // namespace

class OverviewBench : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        CityOptions options;
        options.columns = 110;
        options.rows = 110;
        m_doc = MakeCityDoc(options);
        QVERIFY(m_doc);
        QCOMPARE(m_doc->m_width, 998);
        m_view = std::make_unique<CGraphView>(m_doc.get(), m_tools, m_random);
        m_view->resize(1600, 1000);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(m_view->OnCommand(ID_SIM_RUN));
        m_view->Sim().OnSimPause(); // no ticks of its own while measuring
        // Filled up: about 39,000 cars.
        for (int i = 0; i < 400; ++i)
            m_view->Sim().m_sim.Step();
        qInfo("cars on the road: %d", m_view->Sim().m_sim.CarCount());
        m_panel = std::make_unique<COverviewPanel>();
        m_panel->SetView(m_view.get());
        m_panel->resize(m_panel->sizeHint());
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        m_panel->repaint();
    }
    void cleanupTestCase() {
        m_panel.reset();
        m_view.reset();
        m_doc.reset();
    }

    void overviewTick_data() {
        QTest::addColumn<int>("measure");
        QTest::newRow("density") << static_cast<int>(HeatmapMeasure::None);
        QTest::newRow("occupancy heatmap") << static_cast<int>(HeatmapMeasure::Occupancy);
        QTest::newRow("passages heatmap") << static_cast<int>(HeatmapMeasure::Passages);
    }
    // A tick: the layer's value of every pixel again (the cars' density, or the view's heatmap
    // measure from the per-unit counters), the pixels that changed written and painted. Each
    // step and the window's copy of the traffic run outside the measure. All figures are CPU
    // time of this thread.
    void overviewTick() {
        QFETCH(int, measure);
        m_view->SetHeatmap(static_cast<HeatmapMeasure>(measure));
        CSimulation& sim = m_view->Sim().m_sim;
        for (int i = 0; i < 5; ++i)
            sim.Step(); // the counters start from the measure's choice
        constexpr int Ticks = 30;
        qint64 total = 0;
        qint64 update = 0;
        for (int i = 0; i < Ticks; ++i) {
            sim.Step();
            m_view->Sim().RefreshTraffic();
            const qint64 start = ThreadNanoseconds();
            m_panel->OnSimulationChanged();
            update += ThreadNanoseconds() - start;
            QCoreApplication::processEvents();
            total += ThreadNanoseconds() - start;
        }
        qInfo("update of the picture alone: %.2f ms, with the paint %.2f ms", static_cast<double>(update) / 1e6 / Ticks,
              static_cast<double>(total) / 1e6 / Ticks);
        QVERIFY(m_panel->Map().LayerShown());
        qInfo("picture %d x %d pixels, %d x %d cells a pixel", m_panel->Map().Picture().width(),
              m_panel->Map().Picture().height(), m_panel->Map().CellsPerPixel(), m_panel->Map().CellsPerPixel());
        QTest::setBenchmarkResult(static_cast<qreal>(total) / 1e6 / Ticks, QTest::WalltimeMilliseconds); // CPU time
        m_view->SetHeatmap(HeatmapMeasure::None);
    }

    // The step alone, for comparison.
    void simulationStep() {
        CSimulation& sim = m_view->Sim().m_sim;
        MeasureCpu(10, [&] { sim.Step(); });
    }

    // An edit of the network: every cell and error read again into the picture.
    void overviewNetwork() {
        COverviewMap map;
        MeasureCpu(10, [&] { map.DrawNetwork(*m_doc); });
    }

    // The whole city's editing picture at the smallest zoom (15,968 pixels square) to a PNG
    // file, band by band.
    void exportWhole() {
        CEditTools tools;
        CGraphView view(m_doc.get(), tools, m_random);
        view.SetCellSize(16);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("city.png"));
        QString error;
        QElapsedTimer wall;
        wall.start();
        const qint64 start = ThreadNanoseconds();
        QVERIFY2(ExportPicture(view, QRect(0, 0, view.m_pixelWidth, view.m_pixelHeight), path, error),
                 qPrintable(error));
        const double cpu = static_cast<double>(ThreadNanoseconds() - start) / 1e9;
        qInfo("%d x %d pixels: %.1f s CPU, %.1f s wall, file %.1f MB", view.m_pixelWidth, view.m_pixelHeight, cpu,
              static_cast<double>(wall.nsecsElapsed()) / 1e9, static_cast<double>(QFileInfo(path).size()) / 1e6);
    }

private:
    CEditTools m_tools;
    CMtRandom m_random{1};
    std::unique_ptr<CDoc> m_doc;
    std::unique_ptr<CGraphView> m_view;
    std::unique_ptr<COverviewPanel> m_panel;
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OverviewBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "OverviewBench.moc"
