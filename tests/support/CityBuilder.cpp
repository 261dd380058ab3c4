/*
 * Builds a square-grid city of crossroads as circuit data and loads it into a document. CitySide
 * sizes each side; MakeCityData places crossroads at a fixed pitch, then lays roads and border
 * road ends along each row and column; MakeCityDoc loads the result.
 */
#include "support/CityBuilder.h"

#include "model/Direction.h"
#include "model/Doc.h"

#include <string>

namespace {

int CitySide(int crossroads, int roadLength) {
    // With 10 crossroads and roadLength 6, the side is 30 + 66 + 2 = 98 cells.
    return 3 * crossroads + roadLength * (crossroads + 1) + 2;
}

} // namespace

int CityGridWidth(const CityOptions& options) {
    return CitySide(options.columns, options.roadLength);
}
int CityGridHeight(const CityOptions& options) {
    return CitySide(options.rows, options.roadLength);
}

CircuitData MakeCityData(const CityOptions& o) {
    CircuitData data;
    data.width = CityGridWidth(o);
    data.height = CityGridHeight(o);
    // Each step along a row covers a crossroad's 3 cells plus one road.
    const int pitch = 3 + o.roadLength;
    const int first = o.roadLength + 1; // column and row of the first crossroad's anchor
    const auto add = [&data, &o](NodeType type, int x, int y, int orientation, int length) {
        data.nodes.push_back(MakeNodeRecord(type, x, y, orientation, length, o.props));
    };
    for (int j = 0; j < o.rows; ++j)
        for (int i = 0; i < o.columns; ++i)
            add(Crossroad, first + i * pitch, first + j * pitch, Up, 0);

    // Horizontal branches: a road before each crossroad of a row and one after the last.
    for (int j = 0; j < o.rows; ++j) {
        // Anchor row + 1 is the centre row of each crossroad's 3 x 3 box.
        const int y = first + j * pitch + 1;
        for (int i = 0; i <= o.columns; ++i)
            add(StraightRoad, first + i * pitch - o.roadLength, y, Right, o.roadLength - 1);
        add(RoadEnd, 0, y, Right, 0);
        add(RoadEnd, data.width - 1, y, Left, 0);
    }
    for (int i = 0; i < o.columns; ++i) {
        const int x = first + i * pitch + 1;
        for (int j = 0; j <= o.rows; ++j)
            add(StraightRoad, x, first + j * pitch - o.roadLength, Down, o.roadLength - 1);
        add(RoadEnd, x, 0, Down, 0);
        add(RoadEnd, x, data.height - 1, Up, 0);
    }
    return data;
}

std::unique_ptr<CDoc> MakeCityDoc(const CityOptions& options) {
    auto doc = std::make_unique<CDoc>();
    std::string error;
    // The load error text is dropped, and only null reports the failure.
    if (!doc->LoadFrom(MakeCityData(options), error))
        return nullptr;
    return doc;
}
