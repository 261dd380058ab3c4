/*
 * Builds, saves, checks and edits the circuit data Python holds, turning each failure into an
 * exception that Python raises under its own error type. Load and Errors go through a CDoc, which
 * reads or checks the data and reports what it finds. City checks every size before generating a
 * grid of crossroads, and Set checks the property name and value range before it changes the data.
 */
#include "python/PyCircuit.h"

#include "cli/PropertyOverrides.h"
#include "model/Doc.h"
#include "support/CityBuilder.h"

CPyCircuit CPyCircuit::Load(const std::string& path) {
    // Through the document, as the editor and trafilane-sim open files.
    CDoc doc;
    std::string error;
    if (!doc.OnOpenDocument(path, error))
        throw CircuitError(path + " : " + error);
    CPyCircuit circuit;
    circuit.data = doc.ToCircuitData();
    return circuit;
}

CPyCircuit CPyCircuit::City(int n, int gap, int birth) {
    if (n < 1 || gap < 1 || n > MaxCircuitGridSize || gap > MaxCircuitGridSize)
        throw std::invalid_argument("city: n and gap must lie between 1 and " +
                                    std::to_string(MaxCircuitGridSize));
    if (birth < 0 || birth > 100)
        throw std::invalid_argument("city: birth must lie between 0 and 100");
    CityOptions options;
    options.columns = options.rows = n;
    options.roadLength = gap;
    options.props.newCarProbability = birth;
    // Each of n and gap may fit the limit while the whole city, roads included, is still wider
    // than the grid, so the built width is checked as well.
    if (CityGridWidth(options) > MaxCircuitGridSize)
        throw std::invalid_argument("city: the city does not fit into a grid of " +
                                    std::to_string(MaxCircuitGridSize) + " cells");
    CPyCircuit circuit;
    circuit.data = MakeCityData(options);
    return circuit;
}

void CPyCircuit::Save(const std::string& path) const {
    std::string error;
    // The file is written atomically, so a failed save leaves an existing file as it was.
    if (!WriteFileAtomically(path, WriteCircuit(data), error))
        throw FileError(path + " : " + error);
}

std::vector<Rect> CPyCircuit::Errors() const {
    // A fresh document is loaded on each call, so the errors match the data as it stands after any
    // Set.
    CDoc doc;
    std::string error;
    if (!doc.LoadFrom(data, error))
        throw CircuitError(error);
    return doc.m_errors;
}

void CPyCircuit::Set(const std::string& property, int value,
                     const std::optional<std::string>& type) {
    PropertyTarget target;
    std::string error;
    // With a type the name becomes "type.property", which ParsePropertyTarget reads as a target
    // for that type's nodes only.
    const std::string label = type ? *type + '.' + property : property;
    if (!ParsePropertyTarget(label, target, error))
        throw std::invalid_argument(error);
    const PropertyName& p = PropertyNames[target.field];
    // The range comes from the target's field, and it is checked before ApplyProperties, so a
    // refused value leaves the data unchanged.
    if (value < p.min || value > p.max)
        throw std::invalid_argument(property + " must lie between " + std::to_string(p.min) +
                                    " and " + std::to_string(p.max));
    ApplyProperties(data, {{target, value}});
}
