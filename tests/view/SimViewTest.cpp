// The view while its simulation runs, and the run and log commands that need a window.
#include "sim/RunFixtures.h"
#include "sim/Random.h"
#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"
#include "support/ModelFixtures.h"
#include "support/CityBuilder.h"
#include "support/ModalScript.h"
#include "view/HeatmapOverlay.h"
#include "view/PixelCanvas.h"
#include "view/SimFrame.h"
#include "view/TintBlend.h"
#include "view/ViewColours.h"
#include "view/ViewFixture.h"
#include "view/ViewResources.h"
#include "view/ViewTestRegistry.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <tuple>

namespace {

// What the window's backing store holds over the view's viewport.
#if defined(TRAFILANE_TINT_AVX2)
__attribute__((target("avx2"))) std::array<QRgb, 8> BlendEightWithAvx2(QRgb tint, const std::array<QRgb, 8>& under) {
    std::array<QRgb, 8> out{};
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.data()),
                        TintBlend::OverOrKeep8(_mm256_set1_epi32(static_cast<int>(tint)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under.data()))));
    return out;
}
#endif

QImage WindowPixels(QWidget& view) {
    QBackingStore* store = view.backingStore();
    if (store == nullptr || store->paintDevice()->devType() != QInternal::Image)
        return {};
    const auto* image = static_cast<const QImage*>(store->paintDevice());
    QWidget* viewport = static_cast<QAbstractScrollArea&>(view).viewport();
    const QRect area(viewport->mapTo(view.window(), QPoint(0, 0)), viewport->size());
    return image->copy(area).convertToFormat(viewport->grab().toImage().format());
}

// A small city's run in a window on screen with the heatmap on, ticked by hand on the test's
// own clock for the rolling slices (300 rows: a round of a quarter second is 12 rows per 10 ms).
struct HandTickedHeatmap {
    std::unique_ptr<CDoc> doc = SmallCity(4, 4, 2);
    ShownView onScreen{doc.get(), QSize(380, 300), 5};
    qint64 now = 0;

    bool Start(int cellSize, HeatmapMeasure measure) {
        if (!onScreen.Ready())
            return false;
        CGraphView& view = onScreen.view;
        view.m_heatmapClock = [this] { return now; };
        view.SetCellSize(cellSize);
        view.SetHeatmap(measure);
        if (!view.OnCommand(ID_SIM_RUN))
            return false;
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        return true;
    }
    void Tick(qint64 ms) {
        now += ms;
        onScreen.view.Sim().OnTimer(1);
    }
    // A round of slices redrawn with no step in between, as the ticks of a paused run.
    void Settle() {
        ISimHost& host = onScreen.view;
        for (int i = 0; i < 5; ++i) {
            now += 50;
            host.RedrawNow();
        }
    }
};

// Two road ends facing each other: a network without errors.
struct Runnable : ViewFixture {
    Runnable() {
        a = Add(RoadEnd, 2, 2, Right);
        b = Add(RoadEnd, 3, 2, Left);
    }
    void Run() {
        QVERIFY(view->OnCommand(ID_SIM_RUN));
        QVERIFY(view->Sim().m_running);
    }
    const CNode* a = nullptr;
    const CNode* b = nullptr;
};

// A small city after 60 counted steps, with the copy a window at `origin` would take.
struct TintedCity {
    std::unique_ptr<CDoc> doc;
    CMtRandom random{7};
    CSimulation sim{random};
    TrafficSnapshot traffic;
    FrameGeometry g;
    HeatmapMeasure measure = HeatmapMeasure::None;
};
QImage EveryPixelDifferent(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, (x + y) % 256));
    return image;
}
std::unique_ptr<TintedCity> MakeTintedCity(int measure, int scale, QPoint origin, bool partCopied) {
    auto city = std::make_unique<TintedCity>();
    city->measure = static_cast<HeatmapMeasure>(measure);
    city->doc = SmallCity(4, 4, 2);
    CSimulation& sim = city->sim;
    sim.BuildUnitGraph(*city->doc);
    sim.SetUnitCounters(true);
    for (int i = 0; i < 60; ++i)
        sim.Step();
    CounterRequest request{.whole = false, .field = true,
                           .which = CHeatmapOverlay::FieldOf(static_cast<HeatmapMeasure>(measure))};
    request.x1 = sim.UnitWidth();
    request.y1 = sim.UnitHeight();
    if (partCopied)
        request = {.whole = false, .field = true, .which = request.which, .x0 = 5, .y0 = 3, .x1 = 14, .y1 = 9};
    city->traffic.Take(sim, true, request);
    FrameGeometry& g = city->g;
    g.unitSize = 8;
    g.scale = scale;
    g.picture = QSize(sim.UnitWidth() * g.unitSize, sim.UnitHeight() * g.unitSize);
    g.origin = origin;
    g.size = QSize(std::min(150, g.picture.width() - origin.x() + 7), 70); // past the picture's right edge
    return city;
}
// The city of the current test row's measure, scale, origin and partCopied.
std::unique_ptr<TintedCity> FetchTintedCity() {
    QFETCH(int, measure);
    QFETCH(int, scale);
    QFETCH(QPoint, origin);
    QFETCH(bool, partCopied);
    return MakeTintedCity(measure, scale, origin, partCopied);
}

} // namespace

class SimViewTest : public QObject {
    Q_OBJECT
private slots:
    // The refusal comes first; once it is closed the error display is on, the first error in
    // the middle of the window and their number in the status bar.
    void runRefusedWithErrors() {
        RecordingShell shell;
        ViewFixture f(100, 100);
        f.Add(RoadEnd, 60, 80, Right); // one error, on its right side at x = 61
        f.view->m_showErrors = false;
        QString text;
        bool shownAtRefusal = true;
        ModalScript script({[&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            text = box->text();
            shownAtRefusal = f.view->m_showErrors;
            box->accept();
        }});
        QVERIFY(f.view->OnCommand(ID_SIM_RUN));
        QVERIFY(script.Done());
        QCOMPARE(text, QString::fromUtf8(ErrorsLeftText));
        QVERIFY(!f.view->Sim().m_running);
        QVERIFY(!shownAtRefusal);
        QVERIFY(f.view->m_showErrors);
        QCOMPARE(f.view->ScrollPosition().x + f.Vp()->width() / 2, 61 * 32);
        QCOMPARE(f.view->ScrollPosition().y + f.Vp()->height() / 2, 80 * 32 + 16);
        QVERIFY(!shell.messages.empty());
        QCOMPARE(shell.messages.back(), QStringLiteral("Erreur de connexion 1 sur 1."));
    }

    // While running, every node is drawn in the Unselected colours; stopping brings back the
    // editing picture.
    void runningPictureIsPlain() {
        Runnable f;
        f.doc.SelectNode(f.a, false);
        f.doc.UpdateAllViews(HintRedraw);
        QCOMPARE(Px(f.Grab(), 64, 80), Rgb(192, 0, 0)); // A's left wall
        f.Run();
        QCOMPARE(Px(f.Grab(), 64, 80), Rgb(0, 0, 0));
        f.Scroll(0, 20); // a new background for the new part
        QCOMPARE(Px(f.Grab(), 64, 60), Rgb(0, 0, 0));
        f.Scroll(0, 0);
        QVERIFY(f.view->OnCommand(ID_SIM_RUN));
        QVERIFY(!f.view->Sim().m_running);
        QCOMPARE(Px(f.Grab(), 64, 80), Rgb(192, 0, 0));
    }

    // The grid's dots belong to the running picture's background: turned off during a run, they
    // go at once and stay gone in what a later scroll brings into sight.
    void gridToggledDuringRun() {
        Runnable f;
        f.Run();
        const QImage withDots = f.Grab();
        const QPoint dot(32 * 6, 32 * 6); // a grid corner away from the road
        QCOMPARE(Px(withDots, dot.x(), dot.y()), GridDotColour & 0xffffffu);
        QVERIFY(f.view->OnCommand(ID_VIEW_GRID));
        const QImage without = f.Grab();
        QVERIFY(Px(without, dot.x(), dot.y()) != (GridDotColour & 0xffffffu));
        f.Scroll(0, 20);
        const QImage scrolled = f.Grab();
        static_cast<ISimHost&>(*f.view).RenderSimBackground();
        QCOMPARE(scrolled, f.Grab());
        QVERIFY(f.view->OnCommand(ID_VIEW_GRID));
    }

    // Ticks redraw only the squares where lights and cars changed and copy only those parts to
    // the window; the result, in the frame and in the window, is the picture a full redraw
    // gives, also at the smallest zoom where cars overlap. Every car shows in its colour.
    // The window's timer: ticks step on the worker while the window draws the last one. The log
    // is that of ticks run one after the other on one thread; paused in the middle of a tick, the
    // window shows where the run stopped.
    void timerTicksStepOnTheWorker() {
        std::unique_ptr<CDoc> doc = SmallCity(3, 2, 3);
        QVERIFY(doc);
        QTemporaryDir dir;
        CMtRandom random(7);
        CEditTools tools;
        auto view = std::make_unique<CGraphView>(doc.get(), tools, random);
        view->resize(380, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->testAttribute(Qt::WA_Mapped));
        QVERIFY(view->Sim().OpenLog(dir.filePath("view.csv").toStdString()));
        view->Sim().m_stepsPerTick = 3;
        view->Sim().SetTimerInterval(1);
        QVERIFY(view->OnCommand(ID_SIM_RUN));
        QTRY_VERIFY(view->Sim().Traffic().stats.time >= 90);
        QVERIFY(view->OnCommand(ID_SIM_PAUSE));
        QVERIFY(!view->Sim().TickInFlight());
        const std::string logged = ReadText(dir.filePath("view.csv").toStdString());
        const std::size_t ticks = SplitLines(logged).size();
        QVERIFY(ticks >= 30);

        FakeSimHost host;
        CMtRandom plainRandom(7);
        CSimController plain(host, plainRandom);
        plain.SetDocument(doc.get());
        QVERIFY(plain.OpenLog(dir.filePath("plain.csv").toStdString()));
        plain.OnSimRun();
        plain.m_stepsPerTick = 3;
        for (std::size_t t = 0; t < ticks; ++t)
            plain.OnTimer(1);
        QCOMPARE(logged, ReadText(dir.filePath("plain.csv").toStdString()));

        const QImage paused = view->viewport()->grab().toImage();
        static_cast<ISimHost&>(*view).RenderSimBackground();
        static_cast<ISimHost&>(*view).RedrawNow();
        QCOMPARE(paused, view->viewport()->grab().toImage());

        // Going on with a long tick, then closed while it steps.
        view->Sim().m_stepsPerTick = 10000000;
        QVERIFY(view->OnCommand(ID_SIM_PAUSE));
        QTRY_VERIFY(view->Sim().TickInFlight());
        view.reset();
    }

    void ticksMatchFullRedraw_data() {
        QTest::addColumn<int>("cellSize");
        QTest::newRow("16") << 16;
        QTest::newRow("20") << 20;
        QTest::newRow("32") << 32;
    }
    void ticksMatchFullRedraw() {
        QFETCH(int, cellSize);
        std::unique_ptr<CDoc> doc = SmallCity(3, 2, 3);
        QVERIFY(doc);
        ShownView onScreen(doc.get(), QSize(380, 300), 7);
        QVERIFY(onScreen.Ready());
        CGraphView& view = onScreen.view;
        view.SetCellSize(cellSize);
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        view.horizontalScrollBar()->setValue(5);
        bool lightChanged = false;
        std::vector<bool> green;
        for (int i = 0; i < 40; ++i) {
            green.clear();
            for (const SimLight& light : view.Sim().m_sim.Lights())
                green.push_back(light.green);
            view.Sim().OnTimer(1);
            for (std::size_t l = 0; l < green.size(); ++l)
                lightChanged = lightChanged || green[l] != view.Sim().m_sim.Lights()[l].green;
        }
        QVERIFY(view.Sim().m_sim.CarCount() > 10);
        QVERIFY(lightChanged);
        const QImage ticked = view.viewport()->grab().toImage();
        const QImage shown = WindowPixels(view);
        static_cast<ISimHost&>(view).RenderSimBackground();
        static_cast<ISimHost&>(view).RedrawNow();
        const QImage fresh = view.viewport()->grab().toImage();
        QCOMPARE(ticked, fresh);
        QCOMPARE(shown, fresh);

        // The middle of a car's square lies under no other square.
        const int u = view.m_unitSize;
        const int centre = (u - 10) / 2 + 5;
        const CSimulation& sim = view.Sim().m_sim;
        const Point scroll = view.ScrollPosition();
        int seen = 0;
        for (int ux = 0; ux < sim.UnitWidth(); ++ux) {
            for (int uy = 0; uy < sim.UnitHeight(); ++uy) {
                const SimCar* car = sim.CarAt(ux, uy);
                const QPoint p(ux * u + centre - scroll.x, uy * u + centre - scroll.y);
                if (car == nullptr || !fresh.rect().contains(p))
                    continue;
                const QRgb expected = car->IsObstacle() ? CarColours[6] : CarColours[static_cast<std::size_t>(car->id % 6)];
                QCOMPARE(fresh.pixel(p) & 0xffffffu, expected & 0xffffffu);
                ++seen;
            }
        }
        QVERIFY(seen > 10);
    }

    // A scroll during a run moves the background already drawn and draws only what comes into
    // sight: the window then shows what a whole redraw at the new position shows, and so does the
    // next tick. Offsets within a cell, of several cells, beyond the window (drawn anew), on
    // either axis and both, at the overlapping unit size 8 and at unit size 10.
    void scrollMatchesWholeRedraw_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("within a cell") << 16 << QPoint(5, 3);
        QTest::newRow("within a cell, back") << 20 << QPoint(-7, -2);
        QTest::newRow("cells, both axes") << 16 << QPoint(3 * 16, -2 * 16);
        QTest::newRow("across only") << 20 << QPoint(-61, 0);
        QTest::newRow("down only") << 16 << QPoint(0, 37);
        QTest::newRow("beyond the window across") << 16 << QPoint(220, 9);
        QTest::newRow("beyond the window, both") << 20 << QPoint(-130, 150);
    }
    void scrollMatchesWholeRedraw() {
        QFETCH(int, cellSize);
        QFETCH(QPoint, offset);
        std::unique_ptr<CDoc> doc = SmallCity(5, 4, 3);
        QVERIFY(doc);
        ShownView onScreen(doc.get(), QSize(200, 150), 7);
        QVERIFY(onScreen.Ready());
        CGraphView& view = onScreen.view;
        view.SetCellSize(cellSize);
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        view.horizontalScrollBar()->setValue(130);
        view.verticalScrollBar()->setValue(120);
        for (int i = 0; i < 30; ++i)
            view.Sim().OnTimer(1);
        view.viewport()->repaint();
        const QSize window = view.viewport()->size();
        view.horizontalScrollBar()->setValue(130 + offset.x());
        view.verticalScrollBar()->setValue(120 + offset.y());
        QCOMPARE(view.ScrollPosition().x, 130 + offset.x());
        QCOMPARE(view.ScrollPosition().y, 120 + offset.y());
        QCOMPARE(view.viewport()->size(), window);
        ISimHost& host = view;
        const auto fresh = [&] {
            const QImage shown = view.viewport()->grab().toImage();
            host.RenderSimBackground();
            host.RedrawNow();
            return std::pair(shown, view.viewport()->grab().toImage());
        };
        view.viewport()->repaint();
        const QImage scrolledWindow = WindowPixels(view);
        const auto [scrolled, whole] = fresh();
        QCOMPARE(scrolled, whole);
        QCOMPARE(scrolledWindow, whole);

        // Scrolled back, and a tick later: the traffic of the units now in sight.
        view.horizontalScrollBar()->setValue(130);
        view.verticalScrollBar()->setValue(120);
        view.viewport()->repaint();
        view.Sim().OnTimer(1);
        const QImage tickedWindow = WindowPixels(view);
        const auto [ticked, again] = fresh();
        QCOMPARE(ticked, again);
        QCOMPARE(tickedWindow, again);
        QVERIFY(view.Sim().m_sim.CarCount() > 10);
    }

    void heatmapBlendedIntoBandsAsThePainterDrawsIt_data() {
        QTest::addColumn<int>("measure");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<bool>("partCopied");
        QTest::newRow("occupancy, aligned") << int(HeatmapMeasure::Occupancy) << 1 << QPoint(0, 0) << false;
        QTest::newRow("stopped, mid-unit") << int(HeatmapMeasure::Stopped) << 1 << QPoint(13, 5) << false;
        QTest::newRow("passages, two device pixels a pixel") << int(HeatmapMeasure::Passages) << 2 << QPoint(27, 3) << false;
        QTest::newRow("occupancy, part of the units copied") << int(HeatmapMeasure::Occupancy) << 1 << QPoint(13, 5) << true;
    }
    // The window's picture gets the tint blended into each band of rows as it is put together;
    // the pixels must be those of the painter's scaled image over the whole picture, also
    // where a unit is cut by the window's edge or by a band, or lies outside the units the
    // copy of the run holds (untinted).
    void heatmapBlendedIntoBandsAsThePainterDrawsIt() {
        const std::unique_ptr<TintedCity> city = FetchTintedCity();
        const int scale = city->g.scale;
        const HeatmapMeasure measure = city->measure;
        const CSimulation& sim = city->sim;
        const TrafficSnapshot& traffic = city->traffic;
        const FrameGeometry& g = city->g;
        // Every pixel different, so that a pixel blended at the wrong place shows.
        const QImage base = EveryPixelDifferent(g.size * scale);
        CHeatmapOverlay overlay;
        overlay.SetMeasure(measure);

        QImage painted = base;
        {
            QPainter painter(&painted);
            painter.scale(scale, scale);
            overlay.Paint(painter, g, sim, traffic, false);
        }
        QVERIFY(painted != base);

        QVERIFY(overlay.BeginTint(g, sim, traffic));
        constexpr int Rows = 8;
        QImage band(base.width(), Rows * scale, QImage::Format_RGB32);
        for (int top = 0; top < g.size.height(); top += Rows) {
            const int rows = std::min(Rows, g.size.height() - top);
            for (int k = 0; k < rows * scale; ++k)
                std::memcpy(band.scanLine(k), base.constScanLine(top * scale + k), static_cast<std::size_t>(base.bytesPerLine()));
            overlay.Tint(band, QPoint(0, -top * scale), QRect(0, top, g.size.width(), rows));
            for (int k = 0; k < rows * scale; ++k)
                QVERIFY2(std::memcmp(band.constScanLine(k), painted.constScanLine(top * scale + k),
                                     static_cast<std::size_t>(base.bytesPerLine())) == 0,
                         qPrintable(QStringLiteral("device row %1").arg(top * scale + k)));
        }
    }

    void heatmapTintedAreaHoldsWhatTheTintChanges_data() { heatmapBlendedIntoBandsAsThePainterDrawsIt_data(); }
    // A slice of rows drawn again for the values' sake draws only the area the tint covers: every
    // pixel the tint changes lies in it, and little else does (the road units with a value).
    void heatmapTintedAreaHoldsWhatTheTintChanges() {
        const std::unique_ptr<TintedCity> city = FetchTintedCity();
        const int scale = city->g.scale;
        const HeatmapMeasure measure = city->measure;
        const FrameGeometry& g = city->g;
        const QImage base = EveryPixelDifferent(g.size * scale);
        CHeatmapOverlay overlay;
        overlay.SetMeasure(measure);
        QVERIFY(overlay.BeginTint(g, city->sim, city->traffic));
        // The whole window, and bands that cut units (the last one past the window's bottom).
        for (const QRect& window : {QRect(QPoint(0, 0), g.size), QRect(0, 13, g.size.width(), 20),
                                    QRect(11, 3, 37, 5), QRect(0, 60, g.size.width(), 30)}) {
            QImage tinted = base;
            overlay.Tint(tinted, QPoint(0, 0), window);
            const QRegion area = overlay.TintedArea(g, city->sim, city->traffic, window);
            QVERIFY(!area.isEmpty() || tinted == base);
            QVERIFY((area - window).isEmpty());
            qint64 inArea = 0;
            qint64 changedInArea = 0;
            for (int y = 0; y < base.height(); ++y)
                for (int x = 0; x < base.width(); ++x) {
                    const bool changed = tinted.pixel(x, y) != base.pixel(x, y);
                    const bool inside = area.contains(QPoint(x / scale, y / scale));
                    QVERIFY2(!changed || inside, qPrintable(QStringLiteral("device pixel %1, %2").arg(x).arg(y)));
                    inArea += inside;
                    changedInArea += changed && inside;
                }
            QVERIFY2(changedInArea * 20 >= inArea * 19, qPrintable(QStringLiteral("%1 of %2").arg(changedInArea).arg(inArea)));
        }
    }

    // The vector blends stand for the painter's rounding (Over) with a multiply of the high
    // halves: for every channel value, under every tint of the scale and without a tint.
    void tintBlendRoundsAsThePainterForEveryChannelValue() {
        std::vector<QRgb> tints{0};
        for (int k = 0; k < 256; k += 15) {
            const QRgb c = CHeatmapOverlay::Viridis(k / 255.0);
            tints.push_back(qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), TintBlend::Alpha)));
        }
        for (const QRgb tint : tints) {
            for (int c = 0; c < 256; c += 8) {
                std::array<QRgb, 8> under{};
                std::array<QRgb, 8> expected{};
                for (int k = 0; k < 8; ++k) {
                    const int v = c + k;
                    under[static_cast<std::size_t>(k)] = qRgb(v, 255 - v, (v * 37) % 256);
                    expected[static_cast<std::size_t>(k)] =
                        tint == 0 ? under[static_cast<std::size_t>(k)]
                                  : TintBlend::Over(tint, TintBlend::Keep, under[static_cast<std::size_t>(k)]);
                    QCOMPARE(TintBlend::OverOrKeep(tint, under[static_cast<std::size_t>(k)]), expected[static_cast<std::size_t>(k)]);
                }
#if defined(__SSE2__)
                std::array<QRgb, 8> four{};
                for (int k = 0; k < 8; k += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(four.data() + k),
                                     TintBlend::OverOrKeep4(_mm_set1_epi32(static_cast<int>(tint)),
                                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(under.data() + k))));
                QCOMPARE(four, expected);
#endif
#if defined(TRAFILANE_TINT_AVX2)
                if (TintBlend::HasAvx2())
                    QCOMPARE(BlendEightWithAvx2(tint, under), expected);
#endif
            }
        }
    }

    void heatmapRowsTintedAsInTheBandBuffer_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<bool>("partCopied");
        QTest::newRow("mid-unit, every unit copied") << 1 << QPoint(13, 5) << false;
        QTest::newRow("two device pixels a pixel, part copied") << 2 << QPoint(27, 3) << true;
    }
    // Wide bands are tinted row by row on their way to the window, narrow ones in the band
    // buffer: both must give the band buffer's pixels, for a whole frame and for a tick's region
    // of changed blocks and whole rows, with cars under the tint, lights, units outside the copy,
    // rows of odd widths and the window at an odd place in the target.
    void heatmapRowsTintedAsInTheBandBuffer() {
        QFETCH(int, scale);
        QFETCH(QPoint, origin);
        QFETCH(bool, partCopied);
        const std::unique_ptr<CDoc> doc = SmallCity(7, 3, 2);
        CMtRandom random(11);
        CSimulation sim(random);
        sim.BuildUnitGraph(*doc);
        sim.SetUnitCounters(true);
        for (int i = 0; i < 40; ++i)
            sim.Step();
        CounterRequest request{.whole = false, .field = true, .which = UnitCounterField::Occupied};
        request.x1 = sim.UnitWidth();
        request.y1 = sim.UnitHeight();
        if (partCopied) {
            request.x0 = 9;
            request.y0 = 2;
            request.x1 = 40;
            request.y1 = 11;
        }
        FrameGeometry g;
        g.unitSize = 8;
        g.scale = scale;
        g.picture = QSize(sim.UnitWidth() * g.unitSize, sim.UnitHeight() * g.unitSize);
        g.origin = origin;
        g.size = QSize(g.picture.width() - origin.x() + 5, 61); // past the picture's right edge
        QVERIFY(g.size.width() > CSimFrame::TintRowsWidth + 40);
        // Stripes of every width, so that a pixel blended from the wrong place shows.
        const CSimFrame::BackgroundPainter background = [](CPixelCanvas& canvas) {
            const QRect clip = canvas.Clip();
            for (int x = clip.left(), k = 0; x <= clip.right(); x += 1 + k % 5, ++k)
                canvas.Fill(QRect(x, clip.top(), 1 + k % 5, clip.height()) & clip,
                            qRgb((x * 7) % 256, 255 - (x * 3) % 256, (x * 13 + k) % 256));
        };
        CHeatmapOverlay overlay;
        overlay.SetMeasure(HeatmapMeasure::Occupancy);
        CSimFrame byRows(CViewResources::Instance());
        CSimFrame byBands(CViewResources::Instance());
        byBands.SetComposeInBands(true);
        const QPoint offset(3 * scale, 2 * scale);
        QImage rowsTarget((g.size + QSize(5, 4)) * scale, QImage::Format_RGB32);
        rowsTarget.fill(Qt::magenta);
        QImage bandsTarget = rowsTarget;
        for (int tick = 0; tick < 2; ++tick) {
            TrafficSnapshot traffic;
            traffic.Take(sim, true, request);
            QVERIFY(!traffic.cars.empty());
            QRegion region = byRows.Update(g, traffic, background);
            QCOMPARE(byBands.Update(g, traffic, background), region);
            if (tick > 0) {
                // Changed blocks as they come, and whole rows across changed and unchanged ones.
                QVERIFY(region.rectCount() > 1);
                region += QRect(0, 20, g.size.width(), 17);
            }
            QVERIFY(overlay.BeginTint(g, sim, traffic));
            const CSimFrame::BandOverlay tint = [&overlay](QImage& band, QPoint at, const QRect& window) {
                overlay.Tint(band, at, window);
            };
            const CSimFrame::RowTint rowTint = [&overlay](int y, int left, int width) {
                return overlay.TintRow(y, left, width);
            };
            byRows.Paint(rowsTarget, offset, region, tint, rowTint);
            byBands.Paint(bandsTarget, offset, region, tint, rowTint);
            for (int y = 0; y < rowsTarget.height(); ++y)
                QVERIFY2(std::memcmp(rowsTarget.constScanLine(y), bandsTarget.constScanLine(y),
                                     static_cast<std::size_t>(rowsTarget.bytesPerLine())) == 0,
                         qPrintable(QStringLiteral("tick %1, device row %2").arg(tick).arg(y)));
            for (int i = 0; i < 3; ++i)
                sim.Step();
        }
    }

    // With the heatmap a tick draws again, besides what changed, a slice of the window's rows
    // by the clock: right after a tick rows drawn with older values remain, and once the slices
    // have gone round the window, with the values unchanged, the window is what a whole redraw
    // draws (legend included), at a zoom where units and bands of rows do not line up.
    void heatmapRedrawnInRollingSlices_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<int>("measure");
        QTest::newRow("occupancy, cell 20") << 20 << int(HeatmapMeasure::Occupancy);
        QTest::newRow("passages, cell 32") << 32 << int(HeatmapMeasure::Passages);
    }
    void heatmapRedrawnInRollingSlices() {
        QFETCH(int, cellSize);
        QFETCH(int, measure);
        HandTickedHeatmap run;
        QVERIFY(run.Start(cellSize, static_cast<HeatmapMeasure>(measure)));
        CGraphView& view = run.onScreen.view;
        for (int i = 0; i < 30; ++i)
            run.Tick(10); // slices of 12 rows on average, in bands of 16
        const QImage stale = WindowPixels(view);
        const QImage whole = view.viewport()->grab().toImage();
        QVERIFY(!stale.isNull());
        QVERIFY(stale != whole);
        run.Settle();
        QCOMPARE(WindowPixels(view), whole);
    }

    // After many ticks of moving cars drawn with the heatmap's slices, at zooms where the car
    // squares stay within their units and where they reach past them onto pixels without a
    // tint, no car's edge is left behind anywhere (a redraw that leaves untinted pixels as the
    // window holds them fails at cell size 16).
    void heatmapTicksLeaveNothingBehind_data() {
        QTest::addColumn<int>("cellSize");
        for (const int size : {16, 20, 32})
            QTest::addRow("cell %d", size) << size;
    }
    void heatmapTicksLeaveNothingBehind() {
        QFETCH(int, cellSize);
        HandTickedHeatmap run;
        QVERIFY(run.Start(cellSize, HeatmapMeasure::Passages));
        CGraphView& view = run.onScreen.view;
        for (int i = 0; i < 120; ++i)
            run.Tick(40); // a slice of about 48 rows
        run.Settle();
        QCOMPARE(WindowPixels(view), view.viewport()->grab().toImage());
    }

    // The legend's step count is laid out again once per round of the slices, not at every
    // tick: from tick to tick it keeps its count, never more than a round behind the run's, and
    // once the ticks stop the window shows the run's count, pixel for pixel what a grab shows.
    void heatmapLegendCountFollowsTheSlices() {
        HandTickedHeatmap run;
        QVERIFY(run.Start(20, HeatmapMeasure::Occupancy));
        CGraphView& view = run.onScreen.view;
        constexpr int Ticks = 60; // 12 rows a tick on average: 2.4 rounds
        int updates = 0;
        std::int64_t before = -1;
        for (int i = 0; i < Ticks; ++i) {
            run.Tick(10);
            const std::int64_t counted = view.Sim().Traffic().counter.elapsed;
            const std::optional<std::int64_t> shown = view.LegendCount();
            QVERIFY(shown.has_value());
            QVERIFY2(*shown <= counted && counted - *shown <= 300 / 12 + 1,
                     qPrintable(QStringLiteral("tick %1").arg(i)));
            updates += *shown != before ? 1 : 0;
            before = *shown;
        }
        // The first tick draws the whole window; then once a round.
        QVERIFY2(updates >= 3 && updates <= 1 + Ticks * 12 / 300 + 1, qPrintable(QString::number(updates)));
        // The ticks stop: the rest of the round is drawn by the view's own timer.
        QTRY_COMPARE_WITH_TIMEOUT(view.LegendCount(), std::optional(view.Sim().Traffic().counter.elapsed), 2000);
        QCOMPARE(WindowPixels(view), view.viewport()->grab().toImage());
    }

    // Whatever happens to the run or the window between ticks drawn in slices, once the slices
    // have gone round with the values unchanged, the window is the painter's picture of the same
    // traffic, pixel for pixel, also after more ticks (steps of the scale that change and come
    // back from one tick to the next).
    void heatmapSlicesFollowTheRunAndTheWindow_data() {
        QTest::addColumn<QString>("change");
        for (const char* change : {"ticks", "scroll", "zoom", "measure", "step back", "reset", "grid", "resize",
                                   "heatmap off and on"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void heatmapSlicesFollowTheRunAndTheWindow() {
        QFETCH(QString, change);
        std::unique_ptr<CDoc> doc = SmallCity(5, 4, 3);
        ShownView onScreen(doc.get(), QSize(260, 190), 7);
        QVERIFY(onScreen.Ready());
        CGraphView& view = onScreen.view;
        ISimHost& host = view;
        qint64 now = 0;
        view.m_heatmapClock = [&now] { return now; };
        view.SetCellSize(16); // units of 8 pixels, the car squares overlapping their neighbours
        view.SetHeatmap(HeatmapMeasure::Occupancy);
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        view.horizontalScrollBar()->setValue(40);
        view.verticalScrollBar()->setValue(30);
        const auto ticks = [&](int n) {
            for (int i = 0; i < n; ++i) {
                now += 10; // a slice of 8 rows
                view.Sim().OnTimer(1);
                QVERIFY(QTest::qWaitFor([&view] { return !view.Sim().TickInFlight(); }, 10000));
            }
        };
        const auto command = [&](int id) {
            QVERIFY(view.OnCommand(id));
            QVERIFY(QTest::qWaitFor([&view] { return !view.Sim().TickInFlight(); }, 10000));
        };
        const auto settled = [&] {
            for (int i = 0; i < 5; ++i) {
                now += 50;
                host.RedrawNow();
            }
            return WindowPixels(view) == view.viewport()->grab().toImage();
        };
        ticks(30);
        QVERIFY(settled());
        ticks(5);
        if (change == "scroll") {
            view.horizontalScrollBar()->setValue(40 + 21);
            view.verticalScrollBar()->setValue(30 - 13);
        } else if (change == "zoom") {
            command(ID_VIEW_ZOOMIN);
        } else if (change == "measure") {
            view.SetHeatmap(HeatmapMeasure::Passages);
            ticks(4);
            view.SetHeatmap(HeatmapMeasure::Stopped);
        } else if (change == "step back") {
            command(ID_SIM_STEP_BACK);
            host.RedrawNow();
            command(ID_SIM_STEP_BACK);
        } else if (change == "reset") {
            command(ID_SIM_RESET);
        } else if (change == "grid") {
            command(ID_VIEW_GRID);
        } else if (change == "resize") {
            view.resize(300, 170);
        } else if (change == "heatmap off and on") {
            view.SetHeatmap(HeatmapMeasure::None);
            view.horizontalScrollBar()->setValue(40 + 8);
            ticks(2);
            view.SetHeatmap(HeatmapMeasure::Occupancy);
        }
        QVERIFY(settled());
        ticks(5);
        QVERIFY(settled());
    }

    // The legend is as wide as its longest line, the step count's at a large font: its place,
    // asked tick after tick with two fonts in turn while the count goes on by one, by several,
    // back and from zero again, is the one an overlay that never measured anything finds.
    void heatmapLegendFollowsTheStepCount() {
        TrafficSnapshot traffic;
        traffic.counter.taken = true;
        traffic.counter.which = UnitCounterField::Occupied;
        FrameGeometry g;
        g.size = QSize(900, 300);
        QFont large;
        large.setPixelSize(40);
        const QFontMetrics small{QFont()};
        const QFontMetrics wide{large};
        const auto area = [&](CHeatmapOverlay& overlay, const QFontMetrics& fm, std::int64_t elapsed) {
            traffic.counter.elapsed = elapsed;
            return overlay.LegendArea(fm, g, traffic);
        };
        CHeatmapOverlay overlay;
        overlay.SetMeasure(HeatmapMeasure::Occupancy);
        const auto fresh = [&](const QFontMetrics& fm, std::int64_t elapsed) {
            CHeatmapOverlay other;
            other.SetMeasure(HeatmapMeasure::Occupancy);
            return area(other, fm, elapsed);
        };
        QVERIFY(fresh(wide, 9).width() < fresh(wide, 10).width());
        for (const std::int64_t elapsed : {1, 2, 3, 8, 9, 10, 11, 14, 17, 20, 23, 99, 100, 101, 7, 8, 0, 1, 9999, 10001, 10003})
            for (const QFontMetrics* fm : {&wide, &small, &wide}) {
                const QRect expected = fresh(*fm, elapsed);
                QCOMPARE(area(overlay, *fm, elapsed), expected);
            }
    }

    // The legend's unchanging parts are kept as an image: an overlay taken through changes of
    // the step count (its line widening the box), the measure, the scale's top, the font and
    // the device pixel ratio draws, at each, the legend an overlay that never drew one draws,
    // and the same whether the tint is blended into the window's pixels or drawn by the
    // painter (a grab); the legend shows each change.
    void heatmapLegendRedrawnWhenItsContentChanges() {
        const std::unique_ptr<CDoc> doc = SmallCity(3, 2, 2);
        CMtRandom random(5);
        CSimulation sim(random);
        sim.BuildUnitGraph(*doc);
        sim.SetUnitCounters(true);
        for (int i = 0; i < 20; ++i)
            sim.Step();
        CounterRequest request{.whole = false, .field = true, .which = UnitCounterField::Occupied};
        request.x1 = sim.UnitWidth();
        request.y1 = sim.UnitHeight();
        TrafficSnapshot traffic;
        traffic.Take(sim, true, request);
        FrameGeometry g;
        g.unitSize = 8;
        g.picture = QSize(sim.UnitWidth() * g.unitSize, sim.UnitHeight() * g.unitSize);
        g.size = QSize(std::min(g.picture.width(), 330), std::min(g.picture.height(), 150));
        QFont large;
        large.setPixelSize(22);
        struct State {
            const char* what;
            HeatmapMeasure measure;
            std::int64_t elapsed;
            double top;
            bool largeFont;
            int ratio;
        };
        const std::array<State, 9> states{{
            {"first", HeatmapMeasure::Occupancy, 20, 1, false, 1},
            {"next step", HeatmapMeasure::Occupancy, 21, 1, false, 1},
            {"long count", HeatmapMeasure::Occupancy, 123456789012345, 1, false, 1},
            {"short count again", HeatmapMeasure::Occupancy, 22, 1, false, 1},
            {"measure", HeatmapMeasure::Stopped, 22, 1, false, 1},
            {"passages", HeatmapMeasure::Passages, 22, 0.25, false, 1},
            {"scale's top", HeatmapMeasure::Passages, 22, 0.5, false, 1},
            {"font", HeatmapMeasure::Passages, 22, 0.5, true, 1},
            {"two device pixels a pixel", HeatmapMeasure::Passages, 22, 0.5, true, 2},
        }};
        // The tint through the painter (legend included), or blended into the pixels with the
        // legend drawn over them as the window does.
        const auto draw = [&](CHeatmapOverlay& overlay, const State& s, bool direct) {
            FrameGeometry at = g;
            at.scale = s.ratio;
            QImage target(g.size * s.ratio, QImage::Format_RGB32);
            for (int y = 0; y < target.height(); ++y)
                for (int x = 0; x < target.width(); ++x)
                    target.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
            target.setDevicePixelRatio(s.ratio);
            QPainter painter(&target);
            painter.setFont(s.largeFont ? large : QFont());
            overlay.SetMeasure(s.measure);
            if (direct) {
                if (!overlay.BeginTint(at, sim, traffic))
                    return QImage();
                overlay.Tint(target, QPoint(0, 0), QRect(QPoint(0, 0), g.size));
                overlay.PaintLegendOver(painter, QRegion(QRect(QPoint(0, 0), g.size)), QFontMetrics(painter.font()));
            } else {
                overlay.Paint(painter, at, sim, traffic);
            }
            return target;
        };
        CHeatmapOverlay overlay;
        QImage before;
        for (const State& s : states) {
            traffic.counter.which = CHeatmapOverlay::FieldOf(s.measure);
            traffic.counter.elapsed = s.elapsed;
            traffic.counter.top = s.top;
            CHeatmapOverlay fresh;
            const QImage expected = draw(fresh, s, false);
            QVERIFY2(!expected.isNull() && expected != before, s.what);
            QVERIFY2(draw(overlay, s, false) == expected, s.what);
            QVERIFY2(draw(overlay, s, true) == expected, s.what);
            QVERIFY2(draw(overlay, s, false) == expected, s.what);
            before = expected;
        }
    }

    // During a run the left button does nothing but with the hand.
    // The heatmap tints each road unit by its share of the steps since counting started, on the
    // viridis scale: the birth unit of a road end that fills it at every step tops it, a road
    // unit no car reached sits at its foot; without a measure the picture is the plain run.
    void heatmapTintsRoadUnitsByTheirShare() {
        ViewFixture f;
        for (const auto& [x, orientation, birth] : {std::tuple{2, Right, 100}, {3, Left, 0}}) {
            CNode end;
            end.SetType(RoadEnd);
            end.m_x = x;
            end.m_y = 2;
            end.m_orientation = orientation;
            end.m_props.newCarProbability = birth;
            f.doc.AddNode(end);
        }
        QVERIFY(f.view->OnCommand(ID_VIEW_HEATMAP_OCCUPANCY));
        QVERIFY(f.view->OnCommand(ID_SIM_RUN));
        QVERIFY(f.view->Sim().m_running);
        f.view->Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        for (int i = 0; i < 20; ++i)
            f.view->Sim().OnTimer(1);
        const CSimulation& sim = f.view->Sim().m_sim;
        Point busiest{-1, -1};
        Point empty{-1, -1};
        std::int64_t most = 0;
        for (int r = 0; r < sim.ActiveUnitCount(); ++r) {
            const std::int64_t n = sim.UnitCounters()[static_cast<std::size_t>(r)].occupiedSteps;
            if (n > most) {
                most = n;
                busiest = sim.ActiveUnit(r);
            }
            if (n == 0)
                empty = sim.ActiveUnit(r);
        }
        QVERIFY(most >= 18);
        QVERIFY(empty.x >= 0);
        const int u = f.view->m_unitSize;
        const auto centre = [u](Point unit) { return QPoint(unit.x * u + u / 2, unit.y * u + u / 2); };
        const QImage tinted = f.Grab();
        const QRgb full = tinted.pixel(centre(busiest));
        const QRgb none = tinted.pixel(centre(empty));
        QVERIFY2(qRed(full) > 150 && qGreen(full) > 150 && qBlue(full) < 120,
                 qPrintable(QString::number(full, 16)));
        QVERIFY2(qBlue(none) > qGreen(none) && qRed(none) < 150,
                 qPrintable(QString::number(none, 16)));

        QVERIFY(f.view->OnCommand(ID_VIEW_HEATMAP_NONE));
        QVERIFY(!sim.UnitCountersOn());
        const QImage plain = f.Grab();
        QVERIFY(Px(plain, centre(empty).x(), centre(empty).y()) != (none & 0xffffffu));
    }

    void leftButtonBlockedWhileRunning_data() {
        QTest::addColumn<int>("tool");
        QTest::newRow("selection") << int(ID_TOOL_SELECT);
        QTest::newRow("road end") << int(ID_TOOL_ROADEND);
        QTest::newRow("straight road") << int(ID_TOOL_STRAIGHT);
        QTest::newRow("hand") << int(ID_TOOL_HAND);
    }
    void leftButtonBlockedWhileRunning() {
        QFETCH(int, tool);
        Runnable f;
        f.view->resize(200, 200);
        f.Tool(tool);
        f.Run();
        const QPoint p = CellPoint(3, 3);
        f.Move(p);
        f.Press(p);
        f.Move(p - QPoint(40, 0));
        f.Release(p - QPoint(40, 0));
        f.Click(CellPoint(2, 2));
        QCOMPARE(f.doc.m_nodes.size(), std::size_t(2));
        QCOMPARE(f.a->m_state, Unselected);
        QCOMPARE(f.view->ScrollPosition().x, tool == ID_TOOL_HAND ? 40 : 0);
    }

    // Changing the grid size under a running view stops it, and says so.
    void gridResizeStopsRun() {
        RecordingShell shell;
        Runnable f;
        f.Run();
        QVERIFY(f.doc.ResizeGrid(25, 25));
        QVERIFY(!f.view->Sim().m_running);
        QCOMPARE(shell.messages.size(), std::size_t(1));
        QCOMPARE(shell.messages[0], QStringLiteral("Simulation arrêtée : la taille de la grille a changé."));
        QCOMPARE(f.view->m_pixelWidth, 800);
        QCOMPARE(Px(f.Grab(), 64, 80), Rgb(0, 0, 0));
    }

    // The log file dialog: a save dialog for csv files proposing the circuit's name; cancel
    // changes nothing, a chosen file is opened and logging starts.
    void logFileChosen() {
        QTemporaryDir dir;
        ViewFixture f;
        f.doc.SetPathName(dir.filePath("circuit.tfl").toStdString());
        const QString chosen = dir.filePath("journal");
        QString proposed;
        ModalScript script({[&](QWidget* w) {
                                auto* d = qobject_cast<QFileDialog*>(w);
                                QVERIFY(d);
                                QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
                                QCOMPARE(d->defaultSuffix(), QStringLiteral("csv"));
                                QCOMPARE(d->nameFilters(), (QStringList{"Fichiers Excel (*.csv)", "Tous les fichiers (*.*)"}));
                                proposed = d->selectedFiles().value(0);
                                d->reject();
                            },
                            [&](QWidget* w) {
                                auto* d = qobject_cast<QFileDialog*>(w);
                                QVERIFY(d);
                                d->selectFile(chosen);
                                static_cast<QDialog*>(d)->accept(); // QFileDialog hides it
                            }});
        QVERIFY(f.view->OnCommand(ID_LOG_FILE));
        QCOMPARE(proposed, dir.filePath("circuit.csv"));
        QVERIFY(!f.view->Sim().IsLogOpen());
        QVERIFY(f.view->OnCommand(ID_LOG_FILE));
        QVERIFY(script.Done());
        QVERIFY(f.view->Sim().IsLogOpen());
        QVERIFY(f.view->Sim().m_logEnabled);
        QCOMPARE(QString::fromStdString(f.view->Sim().LogPath()), chosen + ".csv");
    }

    // A change of the network's shape, through whichever window, its undo and its redo stop the
    // runs of every window on the circuit, paused or not; a Properties apply stops none.
    void editsStopRuns() {
        struct Case {
            const char* name;
            std::function<void(Runnable&)> before; // made before the runs start
            std::function<void(Runnable&)> edit;
            bool stops;
            QString message;
        };
        const QString changed = QStringLiteral("Simulation arrêtée : le circuit a changé.");
        const auto addPair = [](Runnable& f) {
            f.Add(RoadEnd, 10, 10, Right);
            f.Add(RoadEnd, 11, 10, Left);
        };
        const auto selectA = [](Runnable& f) { f.doc.SelectNode(f.a, false); };
        const auto none = [](Runnable&) {};
        const std::vector<Case> cases = {
            {"add", none, [](Runnable& f) { f.Add(Crossroad, 10, 10); }, true, changed},
            {"delete", selectA, [](Runnable& f) { f.doc.DeleteSelection(); }, true, changed},
            {"move", selectA, [](Runnable& f) { QVERIFY(f.doc.MoveSelection(0, 3)); }, true, changed},
            {"rotate", selectA, [](Runnable& f) { QVERIFY(f.view->OnCommand(ID_ROTATE_LEFT)); }, true, changed},
            {"paste", none,
             [](Runnable& f) { QVERIFY(f.doc.PasteNodes({MakeNode(Crossroad, 0, 0)}, 10, 10)); }, true,
             changed},
            // The grid size says so itself.
            {"grid size", none, [](Runnable& f) { QVERIFY(f.doc.ResizeGrid(30, 30)); }, true,
             QStringLiteral("Simulation arrêtée : la taille de la grille a changé.")},
            {"undo", addPair, [](Runnable& f) { f.commands.OnEditUndo(); }, true, changed},
            {"redo",
             [&addPair](Runnable& f) {
                 addPair(f);
                 f.commands.OnEditUndo();
                 f.commands.OnEditUndo();
             },
             [](Runnable& f) { f.commands.OnEditRedo(); }, true, changed},
            {"properties", selectA,
             [](Runnable& f) {
                 std::array<std::int32_t, NodeProps::FieldCount> values;
                 values.fill(CDoc::KeepValue);
                 values[0] = 7;
                 QVERIFY(f.doc.SetSelectionProps(NodeProps::FromArray(values)));
             },
             false,
             QStringLiteral("Simulation en cours : les propriétés autres que les statistiques "
                            "s'appliqueront au prochain lancement.")},
        };
        for (const Case& c : cases) {
            RecordingShell shell;
            Runnable f;
            CMtRandom random{2};
            CGraphView other(&f.doc, f.tools, random);
            c.before(f);
            f.Run();
            QVERIFY(other.OnCommand(ID_SIM_RUN));
            QVERIFY(other.OnCommand(ID_SIM_PAUSE)); // paused runs stop too
            c.edit(f);
            QVERIFY2(f.view->Sim().m_running == !c.stops, c.name);
            QVERIFY2(other.Sim().m_running == !c.stops, c.name);
            QVERIFY2(!shell.messages.empty(), c.name);
            QCOMPARE(shell.messages.back(), c.message);
            other.Sim().Shutdown();
        }
    }

    // While a window simulates, the editing tools say why they do nothing; the hand still
    // scrolls without a word.
    void editingToolRefusedWhileRunning_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("told");
        QTest::newRow("selection") << int(ID_TOOL_SELECT) << true;
        QTest::newRow("road end") << int(ID_TOOL_ROADEND) << true;
        QTest::newRow("straight road") << int(ID_TOOL_STRAIGHT) << true;
        QTest::newRow("hand") << int(ID_TOOL_HAND) << false;
    }
    void editingToolRefusedWhileRunning() {
        QFETCH(int, tool);
        QFETCH(bool, told);
        RecordingShell shell;
        Runnable f;
        f.Tool(tool);
        f.Run();
        f.Move(CellPoint(8, 8));
        f.Click(CellPoint(8, 8));
        QCOMPARE(f.doc.m_nodes.size(), std::size_t{2});
        QVERIFY(f.view->Sim().m_running);
        QCOMPARE(!shell.messages.empty() &&
                     shell.messages.back() == QStringLiteral("Arrêtez la simulation pour modifier le circuit."),
                 told);
    }

    // A log that cannot be opened is told in a message box; no log is open afterwards.
    void logFileRefused() {
        QTemporaryDir dir;
        // A folder where the log's name is taken by a folder: the file cannot be created.
        const QString path = dir.filePath("journal.csv");
        QVERIFY(QDir().mkpath(path));
        ViewFixture f;
        f.doc.SetPathName(path.toStdString());
        QString text;
        ModalScript script({[](QWidget* w) {
                                auto* d = qobject_cast<QFileDialog*>(w);
                                QVERIFY(d);
                                // Accepted as it is, past the checks of the dialog.
                                static_cast<QDialog*>(d)->done(QDialog::Accepted);
                            },
                            [&text](QWidget* w) {
                                auto* box = qobject_cast<QMessageBox*>(w);
                                QVERIFY(box);
                                text = box->text();
                                box->accept();
                            }});
        QVERIFY(f.view->OnCommand(ID_LOG_FILE));
        QVERIFY(script.Done());
        QVERIFY(text.contains(path));
        QVERIFY(!f.view->Sim().IsLogOpen());
        QVERIFY(!f.view->Sim().m_logEnabled);
    }
};

static RegisterViewTest<SimViewTest> registerSimViewTest;

#include "SimViewTest.moc"
