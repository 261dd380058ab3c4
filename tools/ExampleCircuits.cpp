#include "ExampleCircuits.h"

#include "ExampleBuilder.h"
#include "model/Direction.h"

CircuitData MakeCrossroadExample() {
    CExampleBuilder b("crossroad", 17, 17);
    // Centre (8, 8); each branch runs 7 cells out to a road end on the border.
    b.Add(Crossroad, 7, 7, Up, 0, Lights(12, 8, 0));
    b.Add(RoadEnd, 8, 0, Down, 0, Entrance(15));
    b.Road(8, 1, Down, 6, Props());
    b.Add(RoadEnd, 16, 8, Left, 0, Entrance(20));
    b.Road(15, 8, Left, 6, Props());
    b.Add(RoadEnd, 8, 16, Up, 0, Entrance(15));
    b.Road(8, 15, Up, 6, Props());
    b.Add(RoadEnd, 0, 8, Right, 0, Entrance(20));
    b.Road(1, 8, Right, 6, Props(4));
    return b.Finish();
}

CircuitData MakeTJunctionsExample() {
    CExampleBuilder b("t-junctions", 23, 17);
    // Two streets (rows 4 and 12) joined by two cross streets (columns 6 and 16); the streets
    // go on to road ends on both sides.
    for (const int row : {4, 12}) {
        const bool top = row == 4;
        const int orientation = top ? Right : Left; // no branch Up on top, none Down below
        b.Add(RoadEnd, 1, row, Right, 0, Entrance(top ? 20 : 12));
        b.Road(2, row, Right, 3, Props());
        b.Add(TJunction, 5, row - 1, orientation, 0, Lights(10, 10, top ? 0 : 5));
        b.Road(8, row, Right, 7, Props(top ? 4 : 3));
        b.Add(TJunction, 15, row - 1, orientation, 0, Lights(14, 7, top ? 3 : 8));
        b.Road(18, row, Right, 3, Props());
        b.Add(RoadEnd, 21, row, Left, 0, Entrance(top ? 12 : 20));
    }
    b.Road(6, 6, Down, 5, Props(2));
    b.Road(16, 6, Down, 5, Props());
    return b.Finish();
}

namespace {

constexpr int CityColumns = 4;
constexpr int CityRows = 5;
// Cells of street between two junction boxes, and of the stubs out to the road ends.
constexpr int CityGapX[CityColumns - 1] = {4, 3, 4};
constexpr int CityGapY[CityRows - 1] = {3, 4, 3, 3};
constexpr int CityStub = 2;
// The avenue: a faster street whose junctions favour going straight on.
constexpr int AvenueRow = 2;
// A slow lane through the middle of the town.
constexpr int SlowColumn = 1;

// The side a border junction lacks (it becomes a T junction there), or -1 for a crossroad.
int MissingSide(int i, int j) {
    if (i == 0 && (j == 1 || j == 3))
        return Left;
    if (i == CityColumns - 1 && j == 3)
        return Right;
    if (j == 0 && i == 1)
        return Up;
    if (j == CityRows - 1 && i == 2)
        return Down;
    return -1;
}

NodeProps JunctionProps(int i, int j) {
    // Light cycles differ from one junction to the next, and the avenue gets a green wave.
    constexpr int greens[] = {8, 12, 10, 15, 6};
    constexpr int reds[] = {10, 6, 12, 8, 9};
    NodeProps p = Lights(greens[(i + 2 * j) % 5], reds[(2 * i + j) % 5], (3 * i + 7 * j) % 11);
    if (j == AvenueRow) {
        p = Lights(14, 8, 4 * i, 4);
        p.exitProbability = {10, 30, 10, 30};
    }
    if (i == SlowColumn && j != AvenueRow)
        p.speedLimit = 2;
    return p;
}

NodeProps StreetProps(bool horizontal, int i, int j) {
    if (horizontal && j == AvenueRow)
        return Props(5);
    if (!horizontal && i == SlowColumn)
        return Props(1);
    return Props();
}

} // namespace

CircuitData MakeCityExample() {
    int boxX[CityColumns];
    int boxY[CityRows];
    boxX[0] = CityStub + 1;
    for (int i = 1; i < CityColumns; ++i)
        boxX[i] = boxX[i - 1] + 3 + CityGapX[i - 1];
    boxY[0] = CityStub + 1;
    for (int j = 1; j < CityRows; ++j)
        boxY[j] = boxY[j - 1] + 3 + CityGapY[j - 1];
    const int width = boxX[CityColumns - 1] + 3 + CityStub + 1;
    const int height = boxY[CityRows - 1] + 3 + CityStub + 1;

    CExampleBuilder b("city", width, height);
    int entrance = 0;
    // Entrances of varied traffic, the avenue's the busiest.
    const auto nextEntrance = [&entrance](bool avenue) {
        constexpr int probabilities[] = {10, 6, 12, 7, 10, 5, 8};
        return Entrance(avenue ? 22 : probabilities[entrance++ % 7]);
    };
    for (int j = 0; j < CityRows; ++j) {
        for (int i = 0; i < CityColumns; ++i) {
            const int x = boxX[i];
            const int y = boxY[j];
            const int cx = x + 1;
            const int cy = y + 1;
            const int missing = MissingSide(i, j);
            if (missing < 0)
                b.Add(Crossroad, x, y, Up, 0, JunctionProps(i, j));
            else
                b.Add(TJunction, x, y, (missing + 1) % 4, 0, JunctionProps(i, j));
            if (i + 1 < CityColumns)
                b.Road(x + 3, cy, Right, CityGapX[i], StreetProps(true, i, j));
            if (j + 1 < CityRows)
                b.Road(cx, y + 3, Down, CityGapY[j], StreetProps(false, i, j));
            // Stubs out to the border, where the town has an open side.
            const bool avenue = j == AvenueRow;
            if (i == 0 && missing != Left) {
                b.Road(1, cy, Right, CityStub, StreetProps(true, i, j));
                b.Add(RoadEnd, 0, cy, Right, 0, nextEntrance(avenue));
            }
            if (i == CityColumns - 1 && missing != Right) {
                b.Road(x + 3, cy, Right, CityStub, StreetProps(true, i, j));
                b.Add(RoadEnd, width - 1, cy, Left, 0, nextEntrance(avenue));
            }
            if (j == 0 && missing != Up) {
                b.Road(cx, 1, Down, CityStub, StreetProps(false, i, j));
                b.Add(RoadEnd, cx, 0, Down, 0, nextEntrance(false));
            }
            if (j == CityRows - 1 && missing != Down) {
                b.Road(cx, y + 3, Down, CityStub, StreetProps(false, i, j));
                b.Add(RoadEnd, cx, height - 1, Up, 0, nextEntrance(false));
            }
        }
    }
    return b.Finish();
}

namespace {

CircuitData Merge() { return MakeMergeExample(MergeBirth); }

constexpr ExampleCircuit g_examples[] = {
    {"crossroad.tfl", MakeCrossroadExample},
    {"t-junctions.tfl", MakeTJunctionsExample},
    {"city.tfl", MakeCityExample},
    {"green-wave.tfl", MakeGreenWaveExample},
    {"avenue-no-wave.tfl", MakeAvenueWithoutWaveExample},
    {"gridlock.tfl", MakeGridlockExample},
    {"merge.tfl", Merge},
    {"ring.tfl", MakeRingExample},
    {"bottleneck.tfl", MakeBottleneckExample},
    {"large-city.tfl", MakeLargeCityExample, false},
};

} // namespace

std::span<const ExampleCircuit> ExampleCircuits() { return g_examples; }
