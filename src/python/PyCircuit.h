#pragma once

#include "model/CircuitFile.h"
#include "model/Geometry.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What Python raises as trafilane.CircuitError (a ValueError): a circuit that cannot be read or
// cannot be simulated.
class CircuitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Python raises as OSError: a file that cannot be written or opened.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A circuit as Python holds it: the file's data, read and written by the core.
class CPyCircuit {
public:
    // Throws CircuitError with the reader's message.
    static CPyCircuit Load(const std::string& path);
    // The generated Manhattan city of n x n crossroads, `gap` cells of road between them and a
    // birth chance of `birth` at every road end. Throws std::invalid_argument.
    static CPyCircuit City(int n, int gap, int birth);

    // Throws FileError when the file cannot be written; an
    // existing file is then left as it was.
    void Save(const std::string& path) const;
    // The connection errors, in the check's order.
    std::vector<Rect> Errors() const;
    // Sets a property (by its English name) on every node, or on every node of one type.
    // Throws std::invalid_argument for an unknown name or type or a value out of range.
    void Set(const std::string& property, int value, const std::optional<std::string>& type);

    CircuitData data;
};
