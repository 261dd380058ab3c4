// The overview's picture: what each pixel shows of the network, the scale on small and large
// grids, and the cars' density during a run.
#include "support/ModelFixtures.h"
#include "sim/Simulation.h"
#include "sim/TrafficSnapshot.h"
#include "view/HeatmapLayer.h"
#include "view/OverviewMap.h"
#include "view/ViewTestRegistry.h"

#include <QTest>

namespace {

QRgb At(const COverviewMap& map, int x, int y) { return map.Picture().pixel(x, y); }

// A row of road from a road end to a road end across the grid: no errors.
void AddRoadRow(CDoc& doc, int y) {
    QVERIFY(doc.AddNode(MakeNode(RoadEnd, 0, y, Right)));
    QVERIFY(doc.AddNode(MakeNode(StraightRoad, 1, y, Right, doc.m_width - 3)));
    QVERIFY(doc.AddNode(MakeNode(RoadEnd, doc.m_width - 1, y, Left)));
}

// The window's copy of a run with the occupancy counts of road units [first, last).
void TakeRoads(TrafficSnapshot& traffic, const CSimulation& sim, std::size_t first, std::size_t last) {
    CounterRequest request{.whole = false, .field = true, .which = UnitCounterField::Occupied};
    request.firstRoad = first;
    request.lastRoad = last;
    traffic.Take(sim, true, request);
}

SimCar Car(int id, int ux, int uy) {
    SimCar c;
    c.id = id;
    c.birthTime = 1;
    c.x = ux;
    c.y = uy;
    c.heading = Right;
    return c;
}

} // namespace

class OverviewMapTest : public QObject {
    Q_OBJECT
private slots:
    // A small grid: several pixels a cell. Roads grey, junction cells dark, a crossroad's corner
    // cells (no road) empty, both cells at an unanswered side red.
    void smallGridShowsEachCell() {
        CDoc doc;
        doc.ResizeGrid(12, 8);
        AddRoadRow(doc, 0);
        QVERIFY(doc.AddNode(MakeNode(Crossroad, 4, 3)));
        QVERIFY(!doc.m_errors.empty());
        COverviewMap map;
        QVERIFY(map.DrawNetwork(doc));
        QCOMPARE(map.CellsPerPixel(), 1);
        QCOMPARE(map.PixelsPerCell(), COverviewMap::MaxPixelsPerCell);
        const int p = map.PixelsPerCell();
        QCOMPARE(map.Picture().size(), QSize(12 * p, 8 * p));
        const auto cell = [&](int x, int y) { return At(map, x * p + p / 2, y * p + p / 2); };
        QCOMPARE(cell(5, 0), COverviewMap::Road);
        QCOMPARE(cell(5, 4), COverviewMap::Junction);
        QCOMPARE(cell(4, 3), COverviewMap::Empty);   // corner of the crossroad
        QCOMPARE(cell(5, 3), COverviewMap::Error);   // arm whose top side meets nothing
        QCOMPARE(cell(9, 6), COverviewMap::Empty);
        // The same again draws nothing new and keeps the size.
        QVERIFY(!map.DrawNetwork(doc));
    }

    // The largest grid: one pixel for 4 x 4 cells.
    void largeGridSharesPixels() {
        CDoc doc;
        doc.ResizeGrid(1000, 1000);
        AddRoadRow(doc, 501);
        AddRoadRow(doc, 900);
        QVERIFY(doc.AddNode(MakeNode(StraightRoad, 500, 100, Down, 300)));
        COverviewMap map;
        map.DrawNetwork(doc);
        QCOMPARE(map.CellsPerPixel(), 4);
        QCOMPARE(map.Picture().size(), QSize(250, 250));
        QCOMPARE(At(map, 249, 125), COverviewMap::Road);
        QCOMPARE(At(map, 10, 124), COverviewMap::Empty);
        QCOMPARE(At(map, 125, 50), COverviewMap::Road);
        QCOMPARE(At(map, 125, 120), COverviewMap::Empty);
        QCOMPARE(map.CellsToPicture(QRectF(0, 0, 1000, 1000)), QRectF(0, 0, 250, 250));
        QCOMPARE(map.PictureToCells(QPointF(10.5, 20)), QPointF(42, 80));
    }

    // Cars tint the pixels of their road units; the rest keep the network's colours; a tick
    // that changes nothing redraws nothing; hiding the layer gives the network back.
    void densityTintsOnlyWhereCarsAre() {
        CDoc doc;
        doc.ResizeGrid(40, 10);
        AddRoadRow(doc, 2);
        AddRoadRow(doc, 7);
        QVERIFY(doc.m_errors.empty());
        CMtRandom random(1);
        CSimulation sim(random);
        sim.AllocSimArrays(doc.m_width, doc.m_height);
        sim.BuildUnitGraph(doc);
        COverviewMap map;
        map.DrawNetwork(doc);
        const QImage network = map.Picture().copy();
        const int p = map.PixelsPerCell();
        CDensityLayer density;

        TrafficSnapshot traffic;
        traffic.Take(sim, true);
        QVERIFY(map.ShowLayer(sim, traffic, density, true).isEmpty());
        QVERIFY(sim.InjectCar(Car(1, 20, 4)));  // cell (10, 2)
        QVERIFY(sim.InjectCar(Car(2, 21, 5)));  // same cell
        QVERIFY(sim.InjectCar(Car(3, 60, 14))); // cell (30, 7)
        traffic.Take(sim, true);
        const QRect changed = map.ShowLayer(sim, traffic, density, false);
        QCOMPARE(changed, QRect(10 * p, 2 * p, 21 * p, 6 * p));
        const QRgb busy = At(map, 10 * p, 2 * p);
        const QRgb quiet = At(map, 30 * p, 7 * p);
        QVERIFY(busy != COverviewMap::Road && quiet != COverviewMap::Road);
        QVERIFY(busy != quiet); // two cars in four units against one
        QCOMPARE(busy, density.Colour(0.5f) | 0xff000000u);
        QCOMPARE(At(map, 11 * p, 2 * p), COverviewMap::Road);
        QCOMPARE(At(map, 10 * p, 7 * p), COverviewMap::Road);

        QVERIFY(map.ShowLayer(sim, traffic, density, false).isEmpty());
        QVERIFY(!map.HideLayer().isEmpty());
        QCOMPARE(map.Picture(), network);
    }

    // A layer read per road unit on a large grid is read a band of pixel columns per tick: each
    // tick changes pixels of its band only, and a round of bands gives the picture a whole
    // reading gives. The map reads only what the copy holds: it asks for the road units it
    // reads next, and waits while the copy lacks them.
    void heatmapBandsAddUpToTheWholePicture() {
        CDoc doc;
        doc.ResizeGrid(40, 10);
        AddRoadRow(doc, 2);
        AddRoadRow(doc, 7);
        CMtRandom random(3);
        CSimulation sim(random);
        sim.AllocSimArrays(doc.m_width, doc.m_height);
        sim.BuildUnitGraph(doc);
        sim.SetUnitCounters(true);
        CHeatmapLayer occupancy;
        COverviewMap banded;
        banded.SetRoadsPerBand(40);
        banded.DrawNetwork(doc);
        COverviewMap whole;
        whole.DrawNetwork(doc);
        const auto roads = static_cast<std::size_t>(sim.ActiveUnitCount());
        TrafficSnapshot traffic;
        for (int i = 0; i < 60; ++i)
            sim.Step();
        TakeRoads(traffic, sim, 0, 1);
        QVERIFY(banded.ShowLayer(sim, traffic, occupancy, true).isEmpty());
        QVERIFY(banded.Waiting());
        QCOMPARE(banded.WantedRoads(), std::make_pair(std::size_t{0}, roads));
        TakeRoads(traffic, sim, 0, roads);
        QVERIFY(!banded.ShowLayer(sim, traffic, occupancy, false).isEmpty());
        QVERIFY(!banded.Waiting());
        QVERIFY(banded.Bands() > 2);
        for (int i = 0; i < 60; ++i)
            sim.Step();
        TakeRoads(traffic, sim, 0, roads);
        whole.ShowLayer(sim, traffic, occupancy, true);
        const int p = banded.PixelsPerCell();
        int changedBands = 0;
        for (int b = 0; b < banded.Bands(); ++b) {
            const auto [first, last] = banded.WantedRoads();
            QVERIFY(first < last && last - first < roads);
            // A copy without the band: nothing read, the same band asked for again.
            TakeRoads(traffic, sim, 0, 0);
            QVERIFY(banded.ShowLayer(sim, traffic, occupancy, false).isEmpty());
            QVERIFY(banded.Waiting());
            QCOMPARE(banded.WantedRoads(), std::make_pair(first, last));
            TakeRoads(traffic, sim, first, last);
            const QImage before = banded.Picture().copy();
            const QRect changed = banded.ShowLayer(sim, traffic, occupancy, false);
            changedBands += changed.isEmpty() ? 0 : 1;
            // Nothing outside the changed rectangle moved, and it is narrower than the picture.
            QVERIFY(changed.width() < banded.Picture().width());
            for (int y = 0; y < before.height(); y += p)
                for (int x = 0; x < before.width(); x += p)
                    if (!changed.contains(x, y))
                        QCOMPARE(banded.Picture().pixel(x, y), before.pixel(x, y));
        }
        QVERIFY(changedBands > 1);
        QCOMPARE(banded.Picture(), whole.Picture());
    }

    void densityColours() {
        const CDensityLayer density;
        QCOMPARE(density.Colour(0.0f), QRgb(0));
        // Darker as the road fills up, never transparent.
        int last = 3 * 256;
        for (float d : {0.05f, 0.2f, 0.4f, 0.6f, 0.8f}) {
            const QRgb c = density.Colour(d);
            const int sum = qRed(c) + qGreen(c) + qBlue(c);
            QVERIFY(sum < last);
            last = sum;
        }
        QCOMPARE(density.Colour(1.0f), density.Colour(density.Top()));
        QVERIFY(density.Colour(0.001f) != 0);
    }
};

static RegisterViewTest<OverviewMapTest> g_registerOverviewMapTest;
#include "OverviewMapTest.moc"
