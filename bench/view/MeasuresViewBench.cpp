// The plots dock's update with a long history, and the heatmap's drawing over a window of a
// 1000 x 1000 circuit at every zoom.
#include "app/PlotsDock.h"
#include "model/Doc.h"
#include "sim/Measures.h"
#include "sim/Random.h"
#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"
#include "support/CityBuilder.h"
#include "view/GraphView.h"
#include "view/HeatmapOverlay.h"
#include "view/SimFrame.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <memory>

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
        CHeatmapOverlay overlay;
        overlay.SetMeasure(HeatmapMeasure::Occupancy);
        QBENCHMARK {
            QPainter painter(&window);
            overlay.Paint(painter, g, *m_sim, m_traffic);
        }
    }

private:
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
        CityOptions options;
        options.roadLength = 2;
        options.columns = 199;
        options.rows = 199;
        m_doc = MakeCityDoc(options);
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
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MeasuresViewBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "MeasuresViewBench.moc"
