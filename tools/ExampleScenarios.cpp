#include "ExampleCircuits.h"

#include "ExampleBuilder.h"
#include "model/Direction.h"

#include <initializer_list>

// --- An avenue of six crossroads ---------------------------------------------------------------

namespace {

constexpr int AvenueCrossroads = 6;
constexpr int AvenueGap = 9;  // cells of avenue between two crossroad boxes
constexpr int AvenueStub = 4; // cells out to the avenue's two road ends
constexpr int AvenueSide = 4; // cells of each cross street out to its road end
constexpr int AvenueGreen = 10;
constexpr int AvenueRed = 10;

// The avenue is one-way in practice: cars are born at its west end only and the cross streets
// are quiet and left out of the statistics, so that the mean trip time is the avenue's. Its
// demand is light (10 %): from about 15 % on it queues whatever the offsets. A crossroad keeps its
// first colours for `lightSync` steps, so adding the travel time to each next crossroad's offset
// delays its whole cycle by that much.
CircuitData MakeAvenue(const char* name, int offsetStep) {
    const int pitch = 3 + AvenueGap;
    const int width =
        2 + 2 * AvenueStub + AvenueCrossroads * 3 + (AvenueCrossroads - 1) * AvenueGap;
    const int height = 2 * AvenueSide + 5;
    const int row = AvenueSide + 2; // the avenue
    const int cycle = AvenueGreen + AvenueRed + 2;
    CExampleBuilder b(name, width, height);
    b.Add(RoadEnd, 0, row, Right, 0, Entrance(10));
    b.Road(1, row, Right, AvenueStub, Props());
    for (int k = 0; k < AvenueCrossroads; ++k) {
        const int x = AvenueStub + 1 + k * pitch;
        NodeProps lights = Lights(AvenueGreen, AvenueRed, (k * offsetStep) % cycle);
        lights.exitProbability = {5, 90, 5, 0};
        b.Add(Crossroad, x, row - 1, Up, 0, lights);
        if (k + 1 < AvenueCrossroads)
            b.Road(x + 3, row, Right, AvenueGap, Props());
        b.Road(x + 1, 1, Down, AvenueSide, Props());
        b.Add(RoadEnd, x + 1, 0, Down, 0, Uncounted(Entrance(4)));
        b.Road(x + 1, row + 2, Down, AvenueSide, Props());
        b.Add(RoadEnd, x + 1, height - 1, Up, 0, Uncounted(Entrance(4)));
    }
    b.Road(width - 1 - AvenueStub, row, Right, AvenueStub, Props());
    b.Add(RoadEnd, width - 1, row, Left, 0, Entrance(0));
    return b.Finish();
}

} // namespace

CircuitData MakeGreenWaveExample() {
    return MakeAvenue("green-wave", AvenueTravelSteps);
}
CircuitData MakeAvenueWithoutWaveExample() {
    return MakeAvenue("avenue-no-wave", 0);
}

// --- A closed block --------------------------------------------------------------------------

namespace {

constexpr int BlockGap = 4;  // cells of street between two crossroads of the block
constexpr int BlockStub = 3; // cells out to the road ends
constexpr int BlockBirth = 40;
constexpr int BlockInWeight = 50; // exit weight of the block's own streets
constexpr int BlockOutWeight = 5; // and of the ways out

} // namespace

CircuitData MakeGridlockExample() {
    const int pitch = 3 + BlockGap;
    const int side = 2 + 2 * BlockStub + 6 + BlockGap;
    CExampleBuilder b("gridlock", side, side);
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const int x = BlockStub + 1 + i * pitch;
            const int y = BlockStub + 1 + j * pitch;
            const int outX = i == 0 ? Left : Right;
            const int outY = j == 0 ? Up : Down;
            NodeProps lights = Lights(12, 12, 6 * (i + j));
            for (int d = 0; d < 4; ++d)
                lights.exitProbability[d] = d == outX || d == outY ? BlockOutWeight : BlockInWeight;
            b.Add(Crossroad, x, y, Up, 0, lights);
            if (i == 0)
                b.Road(x + 3, y + 1, Right, BlockGap, Props());
            if (j == 0)
                b.Road(x + 1, y + 3, Down, BlockGap, Props());
            // Two entrances per crossroad, on its outer sides.
            if (i == 0) {
                b.Road(1, y + 1, Right, BlockStub, Props());
                b.Add(RoadEnd, 0, y + 1, Right, 0, Entrance(BlockBirth));
            } else {
                b.Road(x + 3, y + 1, Right, BlockStub, Props());
                b.Add(RoadEnd, side - 1, y + 1, Left, 0, Entrance(BlockBirth));
            }
            if (j == 0) {
                b.Road(x + 1, 1, Down, BlockStub, Props());
                b.Add(RoadEnd, x + 1, 0, Down, 0, Entrance(BlockBirth));
            } else {
                b.Road(x + 1, y + 3, Down, BlockStub, Props());
                b.Add(RoadEnd, x + 1, side - 1, Up, 0, Entrance(BlockBirth));
            }
        }
    }
    return b.Finish();
}

// --- A merge ---------------------------------------------------------------------------------

CircuitData MakeMergeExample(int birth) {
    constexpr int before = 10; // cells from the west road end to the junction
    constexpr int after = 8;   // from the junction to the east road end
    constexpr int ramp = 6;    // from the south road end up to the junction
    const int width = 1 + before + 3 + after + 1;
    const int row = 2;
    const int height = row + 2 + ramp + 1;
    CExampleBuilder b("merge", width, height);
    b.Add(RoadEnd, 0, row, Right, 0, Entrance(birth));
    b.Road(1, row, Right, before, Props());
    // Branches east, south and west: the main road passes along the bar, the ramp is the stem;
    // every car leaves eastwards.
    NodeProps lights = Lights(10, 10, 0);
    lights.exitProbability = {0, 100, 0, 0};
    b.Add(TJunction, before + 1, row - 1, Right, 0, lights);
    b.Road(before + 4, row, Right, after, Props());
    b.Add(RoadEnd, width - 1, row, Left, 0, Entrance(0));
    b.Road(before + 2, row + 2, Down, ramp, Props());
    b.Add(RoadEnd, before + 2, height - 1, Up, 0, Entrance(birth));
    return b.Finish();
}

// --- A ring ------------------------------------------------------------------------------------

namespace {

constexpr int RingStub = 3;              // cells from a T junction out to its road end
constexpr int RingLeft = RingStub + 2;   // column of the ring's west side
constexpr int RingTop = RingStub + 2;    // row of its north side
constexpr int RingRight = RingLeft + 18; // its east side
constexpr int RingBottom = RingTop + 10; // its south side
constexpr int RingWidth = RingRight + RingStub + 3;
constexpr int RingHeight = RingBottom + RingStub + 3;

// A T junction on the ring, its stem pointing out to a road end: a way in and out.
void AddRingJunction(CExampleBuilder& b, int cx, int cy, int out, int birth) {
    NodeProps lights = Lights(8, 8, (cx + cy) % 9);
    lights.exitProbability = {40, 40, 40, 40};
    lights.exitProbability[out] = 25;
    // The stem is side o + 1 of a T junction, so o = out - 1; its box is anchored at the top left.
    b.Add(TJunction, cx - 1, cy - 1, Wrap4(out - 1), 0, lights);
    const Offset d = DirectionOffset[out];
    const int sx = cx + 2 * d.dx;
    const int sy = cy + 2 * d.dy;
    b.Add(StraightRoad, sx, sy, out, RingStub - 1, Props());
    const int ex = cx + (RingStub + 2) * d.dx;
    const int ey = cy + (RingStub + 2) * d.dy;
    b.Add(RoadEnd, ex, ey, Opposite(out), 0, Entrance(birth));
}

// Straight roads along one side between `from` and `to` (exclusive), around the junction
// centres listed.
void AddRingSide(CExampleBuilder& b, bool horizontal, int fixed, int from, int to,
                 std::initializer_list<int> junctions) {
    int start = from + 1;
    for (const int c : junctions) {
        const int cells = c - 1 - start;
        if (horizontal)
            b.Road(start, fixed, Right, cells, Props());
        else
            b.Road(fixed, start, Down, cells, Props());
        start = c + 2;
    }
    if (horizontal)
        b.Road(start, fixed, Right, to - start, Props());
    else
        b.Road(fixed, start, Down, to - start, Props());
}

} // namespace

CircuitData MakeRingExample() {
    CExampleBuilder b("ring", RingWidth, RingHeight);
    b.Add(Turn, RingLeft, RingTop, Right, 0, Props());    // joins east and south
    b.Add(Turn, RingRight, RingTop, Down, 0, Props());    // south and west
    b.Add(Turn, RingRight, RingBottom, Left, 0, Props()); // west and north
    b.Add(Turn, RingLeft, RingBottom, Up, 0, Props());    // north and east
    const int north1 = RingLeft + 6;
    const int north2 = RingLeft + 12;
    const int middle = RingTop + 5;
    AddRingJunction(b, north1, RingTop, Up, 12);
    AddRingJunction(b, north2, RingTop, Up, 8);
    AddRingJunction(b, north1 + 3, RingBottom, Down, 10);
    AddRingJunction(b, RingLeft, middle, Left, 12);
    AddRingJunction(b, RingRight, middle, Right, 8);
    AddRingSide(b, true, RingTop, RingLeft, RingRight, {north1, north2});
    AddRingSide(b, true, RingBottom, RingLeft, RingRight, {north1 + 3});
    AddRingSide(b, false, RingLeft, RingTop, RingBottom, {middle});
    AddRingSide(b, false, RingRight, RingTop, RingBottom, {middle});
    return b.Finish();
}

// --- A long road -----------------------------------------------------------------------------

CircuitData MakeBottleneckExample() {
    // Out along the north row, round two bends and back along the south row.
    constexpr int length = 40;
    constexpr int north = 1;
    constexpr int south = 5;
    constexpr int width = length + 2;
    CExampleBuilder b("bottleneck", width, south + 2);
    const int bend = width - 1;
    b.Add(RoadEnd, 0, north, Right, 0, Entrance(25));
    b.Road(1, north, Right, bend - 1, Props());
    b.Add(Turn, bend, north, Down, 0, Props()); // joins south and west
    b.Road(bend, north + 1, Down, south - north - 1, Props());
    b.Add(Turn, bend, south, Left, 0, Props()); // joins west and north
    b.Road(1, south, Right, bend - 1, Props());
    b.Add(RoadEnd, 0, south, Right, 0, Entrance(0));
    return b.Finish();
}
