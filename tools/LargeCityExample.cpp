#include "ExampleCircuits.h"

#include "ExampleBuilder.h"
#include "model/Direction.h"

namespace {

constexpr int LargeCityCrossroads = 110; // on each side
constexpr int LargeCityStreet = 6;       // cells of street between two crossroad boxes
constexpr int LargeCityAvenueEvery = 10; // every tenth row and column is a faster avenue

bool IsAvenue(int index) {
    return index % LargeCityAvenueEvery == LargeCityAvenueEvery / 2;
}

NodeProps CrossroadProps(int i, int j) {
    constexpr int greens[] = {8, 12, 10, 15, 6};
    constexpr int reds[] = {10, 6, 12, 8, 9};
    NodeProps p = Lights(greens[(i + 2 * j) % 5], reds[(2 * i + j) % 5], (3 * i + 7 * j) % 11);
    if (IsAvenue(j)) {
        // Eastbound green wave along the avenue rows: 12 cells apart, about 8 steps at speed 4.
        p = Lights(14, 8, (6 * i) % 24, 4);
        p.exitProbability = {10, 30, 10, 30};
    } else if (IsAvenue(i)) {
        p = Lights(8, 14, (6 * j) % 24, 4);
        p.exitProbability = {30, 10, 30, 10};
    }
    return p;
}

} // namespace

// Placed as data: node by node through the document would re-stamp the million cells tens of
// thousands of times.
CircuitData MakeLargeCityExample() {
    const int pitch = 3 + LargeCityStreet;
    const int side = 3 * LargeCityCrossroads + LargeCityStreet * (LargeCityCrossroads + 1) + 2;
    const int first = LargeCityStreet + 1; // anchor of the first crossroad box
    CircuitData data;
    data.width = side;
    data.height = side;
    for (int j = 0; j < LargeCityCrossroads; ++j)
        for (int i = 0; i < LargeCityCrossroads; ++i)
            data.nodes.push_back(MakeNodeRecord(Crossroad, first + i * pitch, first + j * pitch, Up, 0,
                                        CrossroadProps(i, j)));
    constexpr int entrances[] = {6, 3, 8, 4, 5};
    for (int j = 0; j < LargeCityCrossroads; ++j) {
        const int y = first + j * pitch + 1;
        const NodeProps street = Props(IsAvenue(j) ? 4 : 3);
        for (int i = 0; i <= LargeCityCrossroads; ++i)
            data.nodes.push_back(MakeNodeRecord(StraightRoad, first + i * pitch - LargeCityStreet, y, Right,
                                        LargeCityStreet - 1, street));
        const int birth = IsAvenue(j) ? 15 : entrances[j % 5];
        data.nodes.push_back(MakeNodeRecord(RoadEnd, 0, y, Right, 0, Entrance(birth)));
        data.nodes.push_back(MakeNodeRecord(RoadEnd, side - 1, y, Left, 0, Entrance(birth)));
    }
    for (int i = 0; i < LargeCityCrossroads; ++i) {
        const int x = first + i * pitch + 1;
        const NodeProps street = Props(IsAvenue(i) ? 4 : 3);
        for (int j = 0; j <= LargeCityCrossroads; ++j)
            data.nodes.push_back(MakeNodeRecord(StraightRoad, x, first + j * pitch - LargeCityStreet, Down,
                                        LargeCityStreet - 1, street));
        const int birth = IsAvenue(i) ? 15 : entrances[(i + 2) % 5];
        data.nodes.push_back(MakeNodeRecord(RoadEnd, x, 0, Down, 0, Entrance(birth)));
        data.nodes.push_back(MakeNodeRecord(RoadEnd, x, side - 1, Up, 0, Entrance(birth)));
    }
    CheckExampleData("large-city", data);
    return data;
}
