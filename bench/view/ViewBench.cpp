// Painting a full-screen view of a 1000 x 1000 grid, a node tool's mouse move on a 20,000-node
// circuit, a simulation frame with 100,000 cars in sight (plain and with the occupancy heatmap
// over it), and the memory of an editing view.
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/GeneratedNetwork.h"
#include "sim/Random.h"
#include "support/CityBuilder.h"
#include "view/CommandIds.h"
#include "view/DocCommands.h"
#include "view/EditTools.h"
#include "view/GraphView.h"
#include "view/HeatmapOverlay.h"
#include "view/PixelCanvas.h"
#include "view/SimFrame.h"
#include "view/ViewResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include <memory>

namespace {

// Crossroads every 5 cells joined by roads of 2: a 1000 x 1000 grid of dense, error-free road.
std::unique_ptr<CDoc> MakeDenseCity() {
    CityOptions options;
    options.roadLength = 2;
    options.columns = 199;
    options.rows = 199;
    return MakeCityDoc(options);
}

// 1000 rows, each a road end, a straight road and a road end: road in every cell.
std::unique_ptr<CDoc> MakeRows() {
    auto doc = std::make_unique<CDoc>();
    CircuitData data;
    data.width = 1000;
    data.height = 1000;
    for (int y = 0; y < 1000; ++y) {
        auto add = [&](NodeType type, int x, int o, int length) {
            data.nodes.push_back({type, x, y, o, length, NodeProps{}});
        };
        add(RoadEnd, 0, Right, 0);
        add(StraightRoad, 1, Right, 997);
        add(RoadEnd, 999, Left, 0);
    }
    std::string error;
    doc->LoadFrom(data, error);
    return doc;
}

std::size_t HeapBytes() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// CPU time of the calling thread: on a loaded machine it leaves out the waits for a core.
qint64 ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double Mb(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void ShowAt(CGraphView& view, QSize size) {
    view.resize(size);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
}

void SendMove(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

} // namespace

class ViewBench : public QObject {
    Q_OBJECT
private slots:
    void paintEditing_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<bool>("city");
        for (int size : {16, 32, 60}) {
            QTest::addRow("city %d", size) << size << true;
            QTest::addRow("generated %d", size) << size << false;
        }
    }
    void paintEditing() {
        QFETCH(int, cellSize);
        QFETCH(bool, city);
        std::unique_ptr<CDoc> doc = city ? MakeDenseCity() : std::make_unique<CDoc>();
        if (!city)
            BuildGeneratedNetwork(*doc, 20000);
        QVERIFY(doc);
        CMtRandom random(1);
        CEditTools tools;
        CGraphView view(doc.get(), tools, random);
        ShowAt(view, QSize(1920, 1080));
        view.SetCellSize(cellSize);
        view.horizontalScrollBar()->setValue(view.m_pixelWidth / 2 + 7);
        view.verticalScrollBar()->setValue(view.m_pixelHeight / 2 + 3);
        // A hint makes the view draw the whole network again.
        QBENCHMARK {
            doc->UpdateAllViews(HintRedraw);
        }
    }

    // Each move runs the placement test over every node and redraws the window.
    void mouseMoveNodeTool() {
        CDoc doc;
        BuildGeneratedNetwork(doc, 20000);
        QCOMPARE(doc.m_nodes.size(), std::size_t(20000));
        CMtRandom random(1);
        CEditTools tools;
        CGraphView view(&doc, tools, random);
        ShowAt(view, QSize(1920, 1080));
        CDocCommands(doc, tools).OnTool(ID_TOOL_TJUNCTION);
        int i = 0;
        QBENCHMARK {
            SendMove(view.viewport(), QPoint(400 + (i % 2) * 37, 300 + (i % 3) * 29));
            ++i;
        }
        CDocCommands(doc, tools).OnTool(ID_TOOL_SELECT);
    }

    // A 4K window at cell size 16 holds 480 x 270 units; 100,000 of them carry a car. Built
    // once for the three measures below (putting the cars in takes long).
    void initTestCase() {
        m_rows = MakeRows();
        m_view = std::make_unique<CGraphView>(m_rows.get(), m_tools, m_random);
        ShowAt(*m_view, QSize(3840, 2160));
        for (int i = 0; i < 4; ++i)
            m_view->OnCommand(ID_VIEW_ZOOMOUT);
        QCOMPARE(m_view->m_cellSize, 16);
        QVERIFY(m_view->OnCommand(ID_SIM_RUN));
        QVERIFY(m_view->Sim().m_running);
        m_view->Sim().OnSimPause(); // no ticks of its own while measuring
        CSimulation& sim = m_view->Sim().m_sim;
        int cars = 0;
        for (int ux = 0; ux < 480 && cars < 100000; ++ux) {
            for (int uy = 0; uy < 270 && cars < 100000; ++uy) {
                if ((ux * 7 + uy * 3) % 9 == 0)
                    continue;
                SimCar car;
                car.id = cars;
                car.x = ux;
                car.y = uy;
                car.heading = uy % 2 == 0 ? HeadingLeft : HeadingRight;
                car.birthTime = 1;
                if (sim.InjectCar(car))
                    ++cars;
            }
        }
        QCOMPARE(cars, 100000);
        m_view->Sim().RefreshTraffic();
        m_view->viewport()->repaint();
        m_view->hide();
    }
    void cleanupTestCase() {
        m_view.reset();
        m_rows.reset();
    }

    // Start or resize: the background and every light and car, and the copy to the window.
    void simulationFrameFull_data() { WindowSizes(); }
    void simulationFrameFull() {
        QFETCH(QSize, window);
        QFETCH(bool, heatmap);
        ShowSimView(window);
        StartHeatmap(heatmap);
        ISimHost& host = *m_view;
        MeasureFrames("whole frame", [&](int) {
            host.RenderSimBackground();
            host.RedrawNow();
        });
        StopHeatmap(heatmap);
        m_view->hide();
    }
    // The hand tool or the wheel during a run: 3 cells across and 2 down, then back, each move
    // drawn at once.
    void simulationScroll_data() { WindowSizes(); }
    void simulationScroll() {
        QFETCH(QSize, window);
        QFETCH(bool, heatmap);
        ShowSimView(window);
        StartHeatmap(heatmap);
        QScrollBar* across = m_view->horizontalScrollBar();
        QScrollBar* down = m_view->verticalScrollBar();
        const int cell = m_view->m_cellSize;
        across->setValue(8 * cell);
        down->setValue(8 * cell);
        m_view->viewport()->repaint();
        MeasureFrames("scroll", [&](int i) {
            const int sign = i % 2 == 0 ? 1 : -1;
            across->setValue(across->value() + sign * 3 * cell);
            down->setValue(down->value() + sign * 2 * cell);
            m_view->viewport()->repaint();
        });
        StopHeatmap(heatmap);
        across->setValue(0);
        down->setValue(0);
        m_view->hide();
    }
    // Ctrl+wheel during a run: one zoom step in, then out, each drawn at once.
    void simulationZoom_data() { WindowSizes(); }
    void simulationZoom() {
        QFETCH(QSize, window);
        QFETCH(bool, heatmap);
        ShowSimView(window);
        StartHeatmap(heatmap);
        MeasureFrames("zoom step", [&](int i) { m_view->OnCommand(i % 2 == 0 ? ID_VIEW_ZOOMIN : ID_VIEW_ZOOMOUT); });
        QCOMPARE(m_view->m_cellSize, 16);
        StopHeatmap(heatmap);
        m_view->hide();
    }

    // A tick: one step, then the squares where a car or a light changed.
    void simulationTick() {
        ShowSimView();
        ISimHost& host = *m_view;
        CSimulation& sim = m_view->Sim().m_sim;
        QBENCHMARK {
            sim.Step();
            m_view->Sim().RefreshTraffic();
            host.RedrawNow();
        }
        m_view->hide();
    }
    void simulationTickDrawing_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<bool>("heatmap");
        for (const int size : {16, 32, 60}) {
            QTest::addRow("cell %d, plain", size) << size << false;
            QTest::addRow("cell %d, heatmap", size) << size << true;
        }
    }
    // The drawing of a tick without its step (each step and its copy of the traffic run
    // outside the measure), against one copy of a whole frame of the window's size. With the
    // heatmap, each tick also draws again its share of the window's rows (all of them once per
    // round of the heatmap's clock); the clock moves by the larger of the step and copy's CPU
    // time and the last drawing's at each tick, as a run's ticks come at the pace of the slower
    // of the worker and the window, rather than by the wall time of this one thread doing both.
    void simulationTickDrawing() {
        QFETCH(int, cellSize);
        QFETCH(bool, heatmap);
        ShowSimView();
        m_view->SetCellSize(cellSize);
        m_view->horizontalScrollBar()->setValue(0);
        m_view->verticalScrollBar()->setValue(0);
        qint64 clockNs = 0;
        if (heatmap)
            m_view->m_heatmapClock = [&clockNs] { return clockNs / 1000000; };
        StartHeatmap(heatmap);
        ISimHost& host = *m_view;
        CSimulation& sim = m_view->Sim().m_sim;
        host.RenderSimBackground();
        host.RedrawNow();
        const QSize device = m_view->viewport()->size() * m_view->viewport()->devicePixelRatio();
        QImage from(device, QImage::Format_RGB32);
        QImage to(device, QImage::Format_RGB32);
        from.fill(Qt::gray);
        to.fill(Qt::white);
        constexpr int Ticks = 20;
        qint64 total = 0;
        qint64 copies = 0;
        qint64 totalCpu = 0;
        qint64 copiesCpu = 0;
        qint64 lastDrawing = 0;
        for (int i = 0; i < Ticks; ++i) {
            const qint64 stepStart = ThreadCpuNs();
            sim.Step();
            m_view->Sim().RefreshTraffic();
            QElapsedTimer timer;
            timer.start();
            qint64 cpu = ThreadCpuNs();
            clockNs += std::max(cpu - stepStart, lastDrawing);
            host.RedrawNow();
            total += timer.nsecsElapsed();
            lastDrawing = ThreadCpuNs() - cpu;
            totalCpu += lastDrawing;
            timer.restart();
            cpu = ThreadCpuNs();
            std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
            copies += timer.nsecsElapsed();
            copiesCpu += ThreadCpuNs() - cpu;
        }
        const double tick = static_cast<double>(total) / 1e6 / Ticks;
        const double copy = static_cast<double>(copies) / 1e6 / Ticks;
        const double tickCpu = static_cast<double>(totalCpu) / 1e6 / Ticks;
        const double copyCpu = static_cast<double>(copiesCpu) / 1e6 / Ticks;
        qInfo("cell size %d, %s: tick drawing %.2f ms, one frame copy %.2f ms: %.2f x "
              "(CPU time %.2f and %.2f ms: %.2f x)",
              cellSize, heatmap ? "heatmap" : "plain", tick, copy, tick / copy, tickCpu, copyCpu,
              tickCpu / copyCpu);
        if (heatmap)
            qInfo("cell size %d: the heatmap's clock moved by %.2f ms a tick", cellSize,
                  static_cast<double>(clockNs) / 1e6 / Ticks);
        QTest::setBenchmarkResult(tick, QTest::WalltimeMilliseconds);
        StopHeatmap(heatmap);
        m_view->m_heatmapClock = nullptr;
        m_view->SetCellSize(16);
        m_view->hide();
    }
    // The same ticks' pictures put together row by row (as drawn) and band by band through a
    // buffer (the plain way), in turn, each into an image of the window's size, against one copy
    // of a whole frame: medians of the per-tick CPU times.
    void simulationTickComposition() {
        CSimulation& sim = m_view->Sim().m_sim;
        FrameGeometry g;
        g.size = QSize(3840, 2160);
        g.unitSize = 8; // two units a cell at cell size 16
        g.picture = QSize(1000 * 16, 1000 * 16);
        const CSimFrame::BackgroundPainter background = [](CPixelCanvas& canvas) {
            canvas.Fill(canvas.Clip(), 0xff808080u);
        };
        CSimFrame byRows(CViewResources::Instance());
        CSimFrame byBands(CViewResources::Instance());
        byBands.SetComposeInBands(true);
        QImage rowsTarget(g.size, QImage::Format_RGB32);
        QImage bandsTarget(g.size, QImage::Format_RGB32);
        QImage from(g.size, QImage::Format_RGB32);
        QImage to(g.size, QImage::Format_RGB32);
        from.fill(Qt::gray);
        to.fill(Qt::white);
        const auto draw = [&](CSimFrame& frame, QImage& target) {
            const qint64 cpu = ThreadCpuNs();
            const QRegion region = frame.Update(g, m_view->Sim().Traffic(), background);
            frame.Paint(target, QPoint(0, 0), region);
            return ThreadCpuNs() - cpu;
        };
        m_view->Sim().RefreshTraffic();
        draw(byRows, rowsTarget);
        draw(byBands, bandsTarget);
        constexpr int Ticks = 30;
        std::vector<qint64> rows, bands, copies;
        for (int i = 0; i < Ticks; ++i) {
            sim.Step();
            m_view->Sim().RefreshTraffic();
            if (i % 2 == 0) {
                rows.push_back(draw(byRows, rowsTarget));
                bands.push_back(draw(byBands, bandsTarget));
            } else {
                bands.push_back(draw(byBands, bandsTarget));
                rows.push_back(draw(byRows, rowsTarget));
            }
            const qint64 cpu = ThreadCpuNs();
            std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
            copies.push_back(ThreadCpuNs() - cpu);
        }
        QCOMPARE(rowsTarget, bandsTarget);
        const auto median = [](std::vector<qint64>& v) {
            std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
            return static_cast<double>(v[v.size() / 2]) / 1e6;
        };
        const double r = median(rows);
        const double b = median(bands);
        const double c = median(copies);
        qInfo("tick composition CPU medians: by rows %.2f ms (%.2f x copy), by bands %.2f ms (%.2f x copy), "
              "one frame copy %.2f ms",
              r, r / c, b, b / c, c);
        QTest::setBenchmarkResult(r, QTest::WalltimeMilliseconds);
    }
    // The step alone, to be taken off the tick.
    void simulationStepAlone() {
        CSimulation& sim = m_view->Sim().m_sim;
        QBENCHMARK {
            sim.Step();
        }
    }

    // Heap held by a 1000 x 1000 document and by an editing view of it, after a paint.
    void editingMemory() {
        const std::size_t start = HeapBytes();
        CDoc doc;
        BuildGeneratedNetwork(doc, 20000);
        const std::size_t withDoc = HeapBytes();
        {
            CMtRandom random(1);
            CEditTools tools;
            CGraphView view(&doc, tools, random);
            ShowAt(view, QSize(1920, 1080));
            CDocCommands(doc, tools).OnTool(ID_TOOL_STRAIGHT);
            SendMove(view.viewport(), QPoint(400, 300));
            view.viewport()->repaint();
            const std::size_t withView = HeapBytes();
            qInfo("document %.1f MB, view %.1f MB (including its window's backing store)",
                  Mb(withDoc - start), Mb(withView - withDoc));
            CDocCommands(doc, tools).OnTool(ID_TOOL_SELECT);
        }
    }

private:
    // Each size plain, then with the occupancy heatmap.
    static void WindowSizes() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("heatmap");
        for (const QSize size : {QSize(3840, 2160), QSize(1920, 1080)}) {
            QTest::addRow("%d x %d, plain", size.width(), size.height()) << size << false;
            QTest::addRow("%d x %d, heatmap", size.width(), size.height()) << size << true;
        }
    }
    // The occupancy heatmap over the run, its counting started afresh: a few ticks (with the
    // window's copy of the run) give it values to show. The heatmap's rows run the same ticks
    // as the plain ones (whose ticks run without counting), so that both draw alike traffic.
    void StartHeatmap(bool heatmap) {
        if (heatmap)
            m_view->SetHeatmap(HeatmapMeasure::Occupancy);
        for (int i = 0; i < 3; ++i)
            m_view->Sim().m_sim.Step();
        m_view->Sim().RefreshTraffic();
        QCOMPARE(m_view->Heatmap().HasValues(m_view->Sim().Traffic()), heatmap);
    }
    // The window as drawn with the heatmap must differ from the same traffic drawn plain at
    // most of its pixels (the road covers every cell), lest a heatmap row measure a plain
    // frame; then the heatmap is off again, with its counting, for the rows that follow.
    void StopHeatmap(bool heatmap) {
        if (!heatmap)
            return;
        const QImage tinted = m_view->viewport()->grab().toImage();
        m_view->SetHeatmap(HeatmapMeasure::None);
        const QImage plain = m_view->viewport()->grab().toImage();
        QCOMPARE(tinted.size(), plain.size());
        int samples = 0;
        int differ = 0;
        for (int y = 5; y < plain.height(); y += 47) {
            for (int x = 5; x < plain.width(); x += 53) {
                ++samples;
                differ += tinted.pixel(x, y) != plain.pixel(x, y) ? 1 : 0;
            }
        }
        QVERIFY2(differ * 10 > samples * 9,
                 qPrintable(QStringLiteral("%1 of %2 pixels tinted").arg(differ).arg(samples)));
    }
    // An even number of frames, each timed alone: medians and spreads of wall-clock and CPU time
    // (the CPU time leaves out the waits for a core on a loaded machine).
    template <class Frame>
    static void MeasureFrames(const char* what, Frame&& frame) {
        constexpr int Frames = 24;
        std::vector<double> wall, cpu;
        for (int i = 0; i < Frames; ++i) {
            QElapsedTimer timer;
            timer.start();
            const qint64 start = ThreadCpuNs();
            frame(i);
            cpu.push_back(static_cast<double>(ThreadCpuNs() - start) / 1e6);
            wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        qInfo("%s: wall median %.2f ms (%.2f to %.2f), CPU median %.2f ms (%.2f to %.2f)", what, wall[Frames / 2],
              wall.front(), wall.back(), cpu[Frames / 2], cpu.front(), cpu.back());
        QTest::setBenchmarkResult(wall[Frames / 2], QTest::WalltimeMilliseconds);
    }
    // Shown and exposed, so that a redraw reaches the window's backing store; 3840 x 2160 unless
    // told.
    void ShowSimView(QSize size = QSize(3840, 2160)) {
        m_view->resize(size);
        m_view->show();
        // Shown again after a hide, the window paints nothing until it is mapped anew.
        QTRY_VERIFY(m_view->testAttribute(Qt::WA_Mapped));
    }

    CEditTools m_tools;
    CMtRandom m_random{1};
    std::unique_ptr<CDoc> m_rows;
    std::unique_ptr<CGraphView> m_view;
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Putting 100,000 cars in one by one takes minutes.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    QApplication app(argc, argv);
    ViewBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "ViewBench.moc"
