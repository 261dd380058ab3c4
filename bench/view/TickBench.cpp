// A window that simulates: the step, the drawing and the tick of the timer, where the next step
// runs on the worker while the last one is drawn. A tick should cost the larger of its step and
// its drawing, not their sum. The window records its run for the time controls, as the editor's
// windows do (a snapshot every few ticks).
#include "model/Doc.h"
#include "sim/Random.h"
#include "sim/SimSnapshot.h"
#include "support/CityBuilder.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GraphView.h"
#include "view/HeatmapOverlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CPU time of the process (both threads) or of the calling thread, in ns: against the wall
// time of the ticks they tell work from waiting (for the other thread, or for a core the
// machine's other processes hold).
qint64 CpuNs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Lets the running simulation tick until `ticks` more steps are done, one step a tick, and
// times it: wall clock, the process's CPU and the window's thread's CPU (the rest is the worker's).
struct TickTimes {
    std::int64_t done = 0;
    qint64 wallNs = 0;
    qint64 processCpuNs = 0;
    qint64 windowCpuNs = 0;
};
TickTimes RunTicks(const CSimController& control, std::int64_t ticks) {
    const std::int64_t start = control.Traffic().stats.time;
    QElapsedTimer timer;
    timer.start();
    const qint64 processStart = CpuNs(CLOCK_PROCESS_CPUTIME_ID);
    const qint64 windowStart = CpuNs(CLOCK_THREAD_CPUTIME_ID);
    while (control.Traffic().stats.time < start + ticks)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    TickTimes t;
    t.wallNs = timer.nsecsElapsed();
    t.processCpuNs = CpuNs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    t.windowCpuNs = CpuNs(CLOCK_THREAD_CPUTIME_ID) - windowStart;
    t.done = control.Traffic().stats.time - start;
    return t;
}

// The view's own hand-off, timed: from the worker's wake-up call to the collection of the tick on
// the window's thread (a queued call, as the view makes it), and from there to the first step
// of the next tick on the worker.
class TimedView : public CGraphView {
public:
    using CGraphView::CGraphView;
    void WakeForTick() override {
        const std::int64_t woken = NowNs();
        m_jobEnded = woken;
        QMetaObject::invokeMethod(
            this,
            [this, woken] {
                const std::int64_t now = NowNs();
                m_wakeNs += now - woken;
                ++m_wakes;
                m_collected = now;
                Sim().CollectTick();
            },
            Qt::QueuedConnection);
    }
    void RedrawNow() override {
        if (Sim().TickInFlight())
            ++m_overlapped;
        else
            ++m_alone;
        CGraphView::RedrawNow();
    }
    int m_overlapped = 0;
    int m_alone = 0;
    // On the worker, before each step.
    void StepBegins() {
        const std::int64_t ended = m_jobEnded.exchange(0);
        const std::int64_t collected = m_collected.exchange(0);
        const std::int64_t now = NowNs();
        if (ended != 0) {
            m_gapNs += now - ended;
            ++m_gaps;
        }
        if (collected != 0) {
            m_startNs += now - collected;
            ++m_starts;
        }
    }
    void Reset() {
        m_wakeNs = 0;
        m_wakes = 0;
        m_gapNs = 0;
        m_gaps = 0;
        m_jobEnded = 0;
        m_collected = 0;
        m_startNs = 0;
        m_starts = 0;
        m_overlapped = 0;
        m_alone = 0;
    }
    double WakeMs() const { return m_wakes ? static_cast<double>(m_wakeNs) / 1e6 / m_wakes : 0; }
    double GapMs() const { return m_gaps ? static_cast<double>(m_gapNs.load()) / 1e6 / m_gaps : 0; }
    double StartMs() const { return m_starts ? static_cast<double>(m_startNs) / 1e6 / m_starts : 0; }

private:
    std::int64_t m_wakeNs = 0;
    int m_wakes = 0;
    std::atomic<std::int64_t> m_jobEnded{0};
    std::atomic<std::int64_t> m_gapNs{0};
    int m_gaps = 0;
    std::atomic<std::int64_t> m_collected{0};
    std::int64_t m_startNs = 0; // on the worker
    int m_starts = 0;
};

// One thread wakes another through a condition variable, as the worker's hand-over does: the
// time from notify to the waiter running, in ms. Each round waits for the waiter's answer.
double ConditionWakeMs(int rounds) {
    std::mutex mutex;
    std::condition_variable changed;
    std::int64_t sent = 0;
    int round = 0;
    int seen = 0;
    std::int64_t total = 0;
    std::thread waiter([&] {
        for (int r = 1; r <= rounds; ++r) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return round == r; });
            total += NowNs() - sent;
            seen = r;
            changed.notify_all();
        }
    });
    for (int r = 1; r <= rounds; ++r) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
            const std::lock_guard lock(mutex);
            round = r;
            sent = NowNs();
        }
        changed.notify_all();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return seen == r; });
    }
    waiter.join();
    return static_cast<double>(total) / 1e6 / rounds;
}

} // namespace

class TickBench : public QObject {
    Q_OBJECT
private slots:
    void overlappedTick_data() {
        QTest::addColumn<int>("crossroads");
        QTest::addColumn<int>("warmUp");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("historyFull");
        // The 998 x 998 city: a slow step, little in sight.
        QTest::addRow("city 110, 1920 x 1080") << 110 << 300 << QSize(1920, 1080) << 40 << false;
        // The same once the run's history has filled its memory budget and lets old snapshots
        // go: the steady state of a long run, where new snapshots reuse their memory.
        QTest::addRow("city 110, 1920 x 1080, history full")
            << 110 << 300 << QSize(1920, 1080) << 40 << true;
        // The 278 x 278 city, mostly in sight: step and drawing of the same order.
        QTest::addRow("city 30, 3840 x 2160") << 30 << 1000 << QSize(3840, 2160) << 200 << false;
    }
    void overlappedTick() {
        QFETCH(int, crossroads);
        QFETCH(int, warmUp);
        QFETCH(QSize, window);
        QFETCH(int, ticks);
        QFETCH(bool, historyFull);
        CityOptions options;
        options.columns = crossroads;
        options.rows = crossroads;
        std::unique_ptr<CDoc> doc = MakeCityDoc(options);
        QVERIFY(doc);
        CMtRandom random(1);
        CEditTools tools;
        TimedView view(doc.get(), tools, random);
        view.resize(window);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.testAttribute(Qt::WA_Mapped));
        for (int i = 0; i < 4 && view.m_cellSize > 16; ++i)
            view.OnCommand(ID_VIEW_ZOOMOUT);
        QCOMPARE(view.m_cellSize, 16);
        CSimController& control = view.Sim();
        control.EnableTimeControl(random);
        control.SetFixedSeed(1);
        control.SetTimerInterval(3600 * 1000); // ticks by hand first
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        control.m_stepsPerTick = warmUp;
        control.OnTimer(1);
        ISimHost& host = view;
        host.RedrawNow();
        if (historyFull) {
            // About a hundred snapshots of the large city fill the editor's budget.
            control.m_stepsPerTick = 1;
            control.SetTimerInterval(0);
            const std::int64_t from = control.Traffic().stats.time;
            while (control.Traffic().stats.time < from + 300)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            control.SetTimerInterval(3600 * 1000);
            while (control.TickInFlight())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }

        // What the worker does (a step and the copy of the traffic), then what the window does.
        qint64 stepping = 0;
        qint64 drawing = 0;
        qint64 steppingCpu = 0;
        qint64 drawingCpu = 0;
        for (int i = 0; i < ticks; ++i) {
            QElapsedTimer timer;
            timer.start();
            qint64 cpu = CpuNs(CLOCK_THREAD_CPUTIME_ID);
            control.m_sim.Step();
            control.RefreshTraffic();
            stepping += timer.nsecsElapsed();
            steppingCpu += CpuNs(CLOCK_THREAD_CPUTIME_ID) - cpu;
            timer.restart();
            cpu = CpuNs(CLOCK_THREAD_CPUTIME_ID);
            host.RedrawNow();
            drawing += timer.nsecsElapsed();
            drawingCpu += CpuNs(CLOCK_THREAD_CPUTIME_ID) - cpu;
        }

        // The timer as fast as it goes, one step a tick.
        // The snapshot of a tick's start for the time controls.
        QElapsedTimer snapshotTimer;
        snapshotTimer.start();
        for (int i = 0; i < 10; ++i) {
            const SimSnapshot snapshot = TakeSnapshot(control.m_sim, random);
            QVERIFY(snapshot.Bytes() > 0);
        }
        const double snapshotMs = static_cast<double>(snapshotTimer.nsecsElapsed()) / 1e6 / 10;

        control.m_stepsPerTick = 1;
        control.m_beforeStep = [&view](CSimulation&) { view.StepBegins(); };
        view.Reset();
        control.SetTimerInterval(0);
        const TickTimes times = RunTicks(control, ticks);
        const qint64 ticking = times.wallNs;
        const qint64 processCpu = times.processCpuNs;
        const qint64 windowCpu = times.windowCpuNs;
        const std::int64_t done = times.done;
        view.OnCommand(ID_SIM_PAUSE);
        control.m_beforeStep = nullptr;

        const double step = static_cast<double>(stepping) / 1e6 / ticks;
        const double draw = static_cast<double>(drawing) / 1e6 / ticks;
        const double tick = static_cast<double>(ticking) / 1e6 / static_cast<double>(done);
        qInfo("%d cars; step %.2f ms, drawing %.2f ms, sum %.2f ms; tick %.2f ms = %.2f x the larger",
              control.Traffic().carCount, step, draw, step + draw, tick, tick / std::max(step, draw));
        // Where a tick's time goes: the window's thread (drawing, handing over, events) and the
        // worker (steps and the copy of the traffic), each in CPU time.
        const double ticksDone = static_cast<double>(done);
        const double windowMs = static_cast<double>(windowCpu) / 1e6 / ticksDone;
        const double workerMs = static_cast<double>(processCpu - windowCpu) / 1e6 / ticksDone;
        const double stepCpu = static_cast<double>(steppingCpu) / 1e6 / ticks;
        const double drawCpu = static_cast<double>(drawingCpu) / 1e6 / ticks;
        qInfo("CPU time: step %.2f ms, drawing %.2f ms; per tick, window's thread %.2f ms, worker %.2f "
              "ms (%.2f and %.2f x drawing and step); wall %.2f ms = %.2f x the larger CPU time",
              stepCpu, drawCpu, windowMs, workerMs, windowMs / drawCpu, workerMs / stepCpu, tick,
              tick / std::max(windowMs, workerMs));
        qInfo("hand-off: history snapshot %.2f ms; wake-up to collection on the window's thread %.3f "
              "ms, from there to the next step on the worker %.3f ms; worker idle from the end of a "
              "tick to the next step %.3f ms; condition variable wake-up %.3f ms",
              snapshotMs, view.WakeMs(), view.StartMs(), view.GapMs(), ConditionWakeMs(200));
        qInfo("redraws while the worker steps: %d, alone: %d", view.m_overlapped, view.m_alone);
        QTest::setBenchmarkResult(tick, QTest::WalltimeMilliseconds);
    }

    void heatmapPace_data() {
        QTest::addColumn<int>("cellSize");
        for (const int size : {16, 32, 60})
            QTest::addRow("city 110, 1920 x 1080, cell %d", size) << size;
    }
    // The pace a user sees on the 998 x 998 city with the timer as fast as it goes, one step a
    // tick, the worker stepping while the window draws: ticks per second without the heatmap (no
    // counting), with the counting alone, and with the occupancy heatmap, each mode run in turn
    // three times over the same run, with each thread's CPU time a tick.
    void heatmapPace() {
        QFETCH(int, cellSize);
        CityOptions options;
        options.columns = 110;
        options.rows = 110;
        std::unique_ptr<CDoc> doc = MakeCityDoc(options);
        QVERIFY(doc);
        CMtRandom random(1);
        CEditTools tools;
        TimedView view(doc.get(), tools, random);
        view.resize(1920, 1080);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(view.testAttribute(Qt::WA_Mapped));
        view.SetCellSize(cellSize);
        CSimController& control = view.Sim();
        control.SetTimerInterval(3600 * 1000); // ticks by hand first
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        control.m_stepsPerTick = 300;
        control.OnTimer(1);
        QVERIFY(QTest::qWaitFor([&control] { return !control.TickInFlight(); }, 60000));
        control.m_stepsPerTick = 1;
        enum Mode { Plain, Counting, Heatmap, Modes };
        const char* const names[Modes] = {"plain", "counting alone", "occupancy heatmap"};
        constexpr int Rounds = 3;
        constexpr int Ticks = 100;
        double wallMs[Modes][Rounds] = {};
        double windowMs[Modes] = {};
        double workerMs[Modes] = {};
        for (int round = 0; round < Rounds; ++round)
            for (int mode = 0; mode < Modes; ++mode) {
                view.SetHeatmap(mode == Heatmap ? HeatmapMeasure::Occupancy : HeatmapMeasure::None);
                control.SetUnitCounting(mode != Plain);
                control.SetTimerInterval(0);
                // A few ticks to settle (the first with the heatmap draws the whole window).
                RunTicks(control, 10);
                const TickTimes t = RunTicks(control, Ticks);
                const auto done = static_cast<double>(t.done);
                wallMs[mode][round] = static_cast<double>(t.wallNs) / 1e6 / done;
                windowMs[mode] += static_cast<double>(t.windowCpuNs) / 1e6 / done / Rounds;
                workerMs[mode] += static_cast<double>(t.processCpuNs - t.windowCpuNs) / 1e6 / done / Rounds;
                control.SetTimerInterval(3600 * 1000);
                QVERIFY(QTest::qWaitFor([&control] { return !control.TickInFlight(); }, 60000));
            }
        view.OnCommand(ID_SIM_PAUSE);
        double median[Modes] = {};
        for (int mode = 0; mode < Modes; ++mode) {
            std::sort(std::begin(wallMs[mode]), std::end(wallMs[mode]));
            median[mode] = wallMs[mode][Rounds / 2];
            qInfo("cell size %d, %s: %.1f ticks a second (tick %.2f ms, median of %.2f / %.2f / %.2f); CPU a tick: "
                  "window's thread %.2f ms, worker %.2f ms",
                  cellSize, names[mode], 1000.0 / median[mode], median[mode], wallMs[mode][0], wallMs[mode][1],
                  wallMs[mode][2], windowMs[mode], workerMs[mode]);
        }
        qInfo("cell size %d: heatmap's pace %.3f x the plain one's (ticks a second), %.3f x with the counting alone",
              cellSize, median[Plain] / median[Heatmap], median[Counting] / median[Heatmap]);
        QTest::setBenchmarkResult(median[Heatmap], QTest::WalltimeMilliseconds);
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
