#pragma once

#include "model/CircuitFile.h"
#include "model/NodeProps.h"

#include <memory>

class CDoc;

// A Manhattan city: columns x rows crossroads joined by straight roads, with a straight road and
// a road end on every branch that points at the border. Every node gets the same properties.
struct CityOptions {
    int columns = 10;
    int rows = 10;
    int roadLength = 6; // cells of each straight road
    NodeProps props = CityProps();

    // Speed limit 3 and a birth chance of 50 per step at every road end.
    static NodeProps CityProps() {
        NodeProps p;
        p.speedLimit = 3;
        p.newCarProbability = 50;
        return p;
    }
};

// Cells on each side: roadLength + 1 before the first and after the last crossroad, 3 per
// crossroad and roadLength between two of them. 10 x 10 crossroads give 98 x 98 cells.
int CityGridWidth(const CityOptions& options);
int CityGridHeight(const CityOptions& options);

CircuitData MakeCityData(const CityOptions& options);
// The city as a loaded document, free of connection errors. Null when the city does not fit
// into the largest grid a document accepts.
std::unique_ptr<CDoc> MakeCityDoc(const CityOptions& options);
