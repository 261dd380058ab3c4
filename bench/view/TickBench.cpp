// A window that simulates: the step, the drawing and the tick of the timer, where the next step
// runs on the worker while the last one is drawn. A tick should cost the larger of its step and
// its drawing, not their sum.
#include "model/Doc.h"
#include "sim/Random.h"
#include "support/CityBuilder.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GraphView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

class TickBench : public QObject {
    Q_OBJECT
private slots:
    void overlappedTick_data() {
        QTest::addColumn<int>("crossroads");
        QTest::addColumn<int>("warmUp");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("ticks");
        // The 998 x 998 city: a slow step, little in sight.
        QTest::addRow("city 110, 1920 x 1080") << 110 << 300 << QSize(1920, 1080) << 40;
        // The 278 x 278 city, mostly in sight: step and drawing of the same order.
        QTest::addRow("city 30, 3840 x 2160") << 30 << 1000 << QSize(3840, 2160) << 200;
    }
    void overlappedTick() {
        QFETCH(int, crossroads);
        QFETCH(int, warmUp);
        QFETCH(QSize, window);
        QFETCH(int, ticks);
        CityOptions options;
        options.columns = crossroads;
        options.rows = crossroads;
        std::unique_ptr<CDoc> doc = MakeCityDoc(options);
        QVERIFY(doc);
        CMtRandom random(1);
        CEditTools tools;
        CGraphView view(doc.get(), tools, random);
        view.resize(window);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.testAttribute(Qt::WA_Mapped));
        for (int i = 0; i < 4 && view.m_cellSize > 16; ++i)
            view.OnCommand(ID_VIEW_ZOOMOUT);
        QCOMPARE(view.m_cellSize, 16);
        CSimController& control = view.Sim();
        control.SetTimerInterval(3600 * 1000); // ticks by hand first
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        control.m_stepsPerTick = warmUp;
        control.OnTimer(1);
        ISimHost& host = view;
        host.RedrawNow();

        // What the worker does (a step and the copy of the traffic), then what the window does.
        qint64 stepping = 0;
        qint64 drawing = 0;
        for (int i = 0; i < ticks; ++i) {
            QElapsedTimer timer;
            timer.start();
            control.m_sim.Step();
            control.RefreshTraffic();
            stepping += timer.nsecsElapsed();
            timer.restart();
            host.RedrawNow();
            drawing += timer.nsecsElapsed();
        }

        // The timer as fast as it goes, one step a tick.
        control.m_stepsPerTick = 1;
        control.SetTimerInterval(0);
        const std::int64_t start = control.Traffic().stats.time;
        QElapsedTimer timer;
        timer.start();
        while (control.Traffic().stats.time < start + ticks)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 ticking = timer.nsecsElapsed();
        const std::int64_t done = control.Traffic().stats.time - start;
        view.OnCommand(ID_SIM_PAUSE);

        const double step = static_cast<double>(stepping) / 1e6 / ticks;
        const double draw = static_cast<double>(drawing) / 1e6 / ticks;
        const double tick = static_cast<double>(ticking) / 1e6 / static_cast<double>(done);
        qInfo("%d cars; step %.2f ms, drawing %.2f ms, sum %.2f ms; tick %.2f ms = %.2f x the larger",
              control.Traffic().carCount, step, draw, step + draw, tick, tick / std::max(step, draw));
        QTest::setBenchmarkResult(tick, QTest::WalltimeMilliseconds);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TickBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "TickBench.moc"
