// The Python module `trafilane`: circuits, simulations and their measures as Python objects and
// numpy arrays. A thin layer over the core: reading, writing and running are the core's own.
#include "cli/PropertyOverrides.h"
#include "python/PyCircuit.h"
#include "python/PySimulation.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <iterator>
#include <memory>

namespace py = pybind11;

namespace {

// One node of a circuit, a copy: changing a circuit goes through Circuit.set.
struct PyNode {
    // Held by value, so later Circuit.set calls do not reach a Node already handed to Python.
    NodeRecord record;
};

// Bounds-checked lookup: a type outside the table's range, a negative one for instance, gives
// "unknown".
const char* TypeName(std::int32_t type) {
    return type >= 0 && type < static_cast<std::int32_t>(std::size(NodeTypeNames))
               ? NodeTypeNames[type]
               : "unknown";
}

// One numpy array per column of the series, named as the CSV's columns.
py::dict SeriesDict(const CMeasureSeries& series) {
    // Each helper allocates one numpy array of n elements and fills it through a pointer to
    // member, so integer columns stay int64 and the rest float64. A series with no ticks gives
    // zero-length arrays.
    const std::vector<TickMeasures>& ticks = series.Ticks();
    const auto n = static_cast<py::ssize_t>(ticks.size());
    py::dict columns;
    const auto whole = [&](const char* name, std::int64_t TickMeasures::*field) {
        py::array_t<std::int64_t> a(n);
        std::int64_t* out = a.mutable_data();
        for (const TickMeasures& t : ticks)
            *out++ = t.*field;
        columns[name] = a;
    };
    const auto real = [&](const char* name, double TickMeasures::*field) {
        py::array_t<double> a(n);
        double* out = a.mutable_data();
        for (const TickMeasures& t : ticks)
            *out++ = t.*field;
        columns[name] = a;
    };
    // Insertion order is the order Python sees when it iterates the dict, the same as the CSV's
    // column list.
    whole("time", &TickMeasures::time);
    real("cars", &TickMeasures::cars);
    real("moved", &TickMeasures::moved);
    real("births", &TickMeasures::births);
    real("arrivals", &TickMeasures::arrivals);
    real("refused", &TickMeasures::refused);
    whole("obstacles", &TickMeasures::obstacles);
    real("density", &TickMeasures::density);
    real("flow", &TickMeasures::flow);
    real("mean_trip_time", &TickMeasures::meanTripTime);
    return columns;
}

// Calls on one simulation from two threads at once would race: the second is refused.
class BusyLock {
public:
    // try_to_lock never waits: if another thread holds the simulation's mutex, the call fails at
    // once with a RuntimeError, the Python form of std::runtime_error.
    explicit BusyLock(CPySimulation& sim) : m_lock(sim.Busy(), std::try_to_lock) {
        if (!m_lock.owns_lock())
            throw std::runtime_error("this Simulation is in use by another thread");
    }

private:
    // Held for the BusyLock's lifetime and released when it goes out of scope, including when the
    // guarded call throws.
    std::unique_lock<std::mutex> m_lock;
};

// Built from the stats and car count as they stand. Rates divide by the time, read as 1 when it is
// 0, so at time 0 with 5 births birth_rate is 5.0.
py::dict StatsDict(CPySimulation& sim) {
    const SimStats& s = sim.Stats();
    const double time = s.time == 0 ? 1.0 : static_cast<double>(s.time);
    py::dict d;
    d["time"] = s.time;
    d["cars"] = sim.CarCount();
    d["generated"] = s.generated;
    d["arrived"] = s.arrived;
    d["refused"] = s.refused;
    // Zero arrivals give 0.0 instead of a division by zero; a total of 300 over 12 arrivals gives
    // 25.0.
    d["mean_trip_time"] = s.arrived == 0 ? 0.0
                                         : static_cast<double>(s.tripTimeTotal) /
                                               static_cast<double>(s.arrived);
    d["birth_rate"] = static_cast<double>(s.generated) / time;
    d["refusal_rate"] = static_cast<double>(s.refused) / time;
    d["batch_birth_rate"] = static_cast<double>(s.batchGenerationRate);
    d["batch_refusal_rate"] = static_cast<double>(s.batchRefusalRate);
    d["batch_mean_trip_time"] = static_cast<double>(s.batchMeanTrip);
    d["trip_time_total"] = s.tripTimeTotal;
    d["obstacles_present"] = s.obstaclesPresent;
    d["obstacles_added"] = s.obstaclesAdded;
    return d;
}

// Narrow string form of the path, which is what the core's file calls take.
std::string PathText(const std::filesystem::path& path) { return path.string(); }

} // namespace

PYBIND11_MODULE(trafilane, m) {
    m.doc() = "Trafilane: road circuits and their traffic simulation.";
    // Both become Python classes deriving from ValueError, so `except ValueError` catches them as
    // well.
    py::register_exception<CircuitError>(m, "CircuitError", PyExc_ValueError);
    py::register_exception<StateError>(m, "StateError", PyExc_ValueError);
    // Only FileError is turned into OSError here. Any other exception escapes this translator and
    // goes on to those registered earlier, pybind11's built-ins among them.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            // A null pointer is passed over without rethrowing.
            if (p)
                std::rethrow_exception(p);
        } catch (const FileError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });
    // Registers PyCarRow's layout as a numpy structured dtype with these six fields, which
    // array_t<PyCarRow> in Simulation.cars needs.
    PYBIND11_NUMPY_DTYPE(PyCarRow, id, x, y, heading, speed, obstacle);

    auto node = py::class_<PyNode>(m, "Node", "One road element of a circuit (a copy).");
    node.def_property_readonly("type", [](const PyNode& n) { return TypeName(n.record.type); })
        .def_property_readonly("x", [](const PyNode& n) { return n.record.x; })
        .def_property_readonly("y", [](const PyNode& n) { return n.record.y; })
        .def_property_readonly("orientation", [](const PyNode& n) { return n.record.orientation; })
        .def_property_readonly("length", [](const PyNode& n) { return n.record.length; })
        .def("__repr__", [](const PyNode& n) {
            return "<Node " + std::string(TypeName(n.record.type)) + " at (" +
                   std::to_string(n.record.x) + ", " + std::to_string(n.record.y) + ")>";
        });
    // One read-only getter per entry of PropertyNames, named by the entry; the lambda keeps only
    // the field index, copied by value.
    for (const PropertyName& p : PropertyNames) {
        const int field = p.field;
        node.def_property_readonly(p.name, [field](const PyNode& n) {
            return n.record.props.Field(field);
        });
    }

    py::class_<CPyCircuit>(m, "Circuit", "A road circuit: grid size and nodes.")
        .def_property_readonly("width", [](const CPyCircuit& c) { return c.data.width; })
        .def_property_readonly("height", [](const CPyCircuit& c) { return c.data.height; })
        .def_property_readonly("nodes",
                               [](const CPyCircuit& c) {
                                   // Builds a fresh list of copies on each access, so a Node taken
                                   // earlier keeps the values it had then.
                                   std::vector<PyNode> nodes;
                                   for (const NodeRecord& r : c.data.nodes)
                                       nodes.push_back({r});
                                   return nodes;
                               })
        .def_property_readonly(
            "errors",
            [](const CPyCircuit& c) {
                // A copy: another thread may change the circuit while this one works unlocked.
                const CPyCircuit copy = c;
                std::vector<Rect> errors;
                {
                    // The check runs without the GIL on the copy, so other Python threads go on
                    // meanwhile.
                    py::gil_scoped_release release;
                    errors = copy.Errors();
                }
                py::list list;
                for (const Rect& r : errors)
                    list.append(py::make_tuple(r.left, r.top, r.right, r.bottom));
                return list;
            },
            "Connection errors as (left, top, right, bottom), in the check's order.")
        .def(
            "save",
            [](const CPyCircuit& c, const std::filesystem::path& path) {
                // Copied while the GIL is held, then written without it.
                const CPyCircuit copy = c;
                py::gil_scoped_release release;
                copy.Save(PathText(path));
            },
            py::arg("path"), "Writes the circuit file (.tfl).")
        .def("set", &CPyCircuit::Set, py::arg("prop"), py::arg("value"),
             py::arg("type") = py::none(),
             "Sets a property (speed_limit, birth, green, red, offset, exit_up, exit_right, "
             "exit_down, exit_left, stats) on every node, or on every node of one type "
             "(roadend, turn, tjunction, crossroad, straight).")
        .def("__repr__", [](const CPyCircuit& c) {
            return "<Circuit " + std::to_string(c.data.width) + "x" +
                   std::to_string(c.data.height) + ", " + std::to_string(c.data.nodes.size()) +
                   " nodes>";
        });

    m.def(
        "load",
        [](const std::filesystem::path& path) {
            // The GIL is released for the read. If the read throws, `release` is destroyed first,
            // so the GIL is back before pybind11 translates the exception.
            py::gil_scoped_release release;
            return CPyCircuit::Load(PathText(path));
        },
        py::arg("path"), "Reads a circuit file; raises CircuitError when it cannot be read.");
    m.def(
        "city",
        [](int n, int gap, int birth) {
            py::gil_scoped_release release;
            // Building the city runs without the GIL.
            return CPyCircuit::City(n, gap, birth);
        },
        py::arg("n"), py::arg("gap") = 6, py::arg("birth") = 50,
        "A Manhattan city of n x n crossroads, gap cells of road between them, birth chance "
        "at every road end.");

    py::class_<CPySimulation>(m, "Simulation", "A traffic simulation of a copy of a circuit.")
        .def(py::init([](const CPyCircuit& circuit, std::uint32_t seed) {
                 // The circuit is copied under the GIL and the simulation is built from that copy
                 // without it, so later Circuit.set calls leave the simulation alone.
                 const CPyCircuit copy = circuit;
                 py::gil_scoped_release release;
                 return std::make_unique<CPySimulation>(copy, seed);
             }),
             py::arg("circuit"), py::arg("seed"))
        .def(
            "run",
            [](CPySimulation& sim, int steps, int period,
               const std::optional<std::filesystem::path>& log) {
                {
                    // Taken before the GIL is released, so a refusal is raised straight away. The
                    // log path is converted while the GIL is still held.
                    const BusyLock busy(sim);
                    std::optional<std::string> logPath;
                    if (log)
                        logPath = PathText(*log);
                    py::gil_scoped_release release;
                    sim.Run(steps, period, logPath);
                }
                // Runs after the block, once `release` has given back the GIL that building the
                // dict needs.
                return StatsDict(sim);
            },
            py::arg("steps"), py::arg("period") = 1, py::arg("log") = py::none(),
            "Runs steps in ticks of period steps, as trafilane-sim run does; returns the "
            "statistics. With log, that file holds this call's activity log lines.")
        .def(
            "step",
            [](CPySimulation& sim, int n) {
                // Same order as run: refuse if busy, then step without the GIL.
                const BusyLock busy(sim);
                py::gil_scoped_release release;
                sim.Step(n);
            },
            py::arg("n") = 1)
        .def(
            "add_obstacles",
            [](CPySimulation& sim, int count) {
                // Unlike its neighbours, this call keeps the GIL for its whole length.
                const BusyLock busy(sim);
                sim.AddObstacles(count);
            },
            py::arg("count"), "The next count cars born will be obstacles.")
        .def(
            "save_state",
            [](CPySimulation& sim, const std::filesystem::path& path) {
                const BusyLock busy(sim);
                // Converted while the GIL is still held; only the write itself runs without it.
                const std::string text = PathText(path);
                py::gil_scoped_release release;
                sim.SaveState(text);
            },
            py::arg("path"),
            "Writes the whole state of the simulation, as trafilane-sim run --save-state does; "
            "the file is replaced at once, never left half-written.")
        .def(
            "load_state",
            [](CPySimulation& sim, const std::filesystem::path& path) {
                const BusyLock busy(sim);
                const std::string text = PathText(path);
                py::gil_scoped_release release;
                sim.LoadState(text);
            },
            py::arg("path"),
            "Goes on from a state written by save_state or trafilane-sim run --save-state on the "
            "same circuit (same property values): its time, its cars, its seed. Raises "
            "StateError for a damaged state, one of another version or of another circuit, and "
            "OSError when the file cannot be read; the simulation is unchanged then.")
        .def_property_readonly("seed",
                               [](CPySimulation& sim) {
                                   // Even plain reads take the busy lock, so reading while another
                                   // thread runs the simulation raises instead of reading.
                                   const BusyLock busy(sim);
                                   return sim.Seed();
                               })
        .def_property_readonly("time",
                               [](CPySimulation& sim) {
                                   const BusyLock busy(sim);
                                   return sim.Stats().time;
                               })
        .def_property_readonly("stats",
                               [](CPySimulation& sim) {
                                   const BusyLock busy(sim);
                                   return StatsDict(sim);
                               })
        .def_property_readonly(
            "cars",
            [](CPySimulation& sim) {
                const BusyLock busy(sim);
                // Rows are copied into a new structured array, one element per car; with no cars
                // the array is empty.
                const std::vector<PyCarRow> rows = sim.Cars();
                py::array_t<PyCarRow> array(static_cast<py::ssize_t>(rows.size()));
                std::copy(rows.begin(), rows.end(), array.mutable_data());
                return array;
            },
            "One row per car on the road: id, x, y (unit), heading, speed, obstacle.")
        .def_property_readonly(
            "occupancy",
            [](CPySimulation& sim) {
                const BusyLock busy(sim);
                const py::ssize_t h = sim.UnitHeight();
                const py::ssize_t w = sim.UnitWidth();
                py::array_t<std::uint8_t> grid({h, w});
                // A freshly built array_t is not zeroed, so every cell is cleared before cars are
                // marked.
                std::fill_n(grid.mutable_data(), h * w, std::uint8_t{0});
                // Indexed (row, column), so a car at x = 5, y = 2 sets view(2, 5). Cars outside
                // the grid are skipped, and two cars in one cell still give 1.
                auto view = grid.mutable_unchecked<2>();
                for (const PyCarRow& car : sim.Cars())
                    if (car.x >= 0 && car.y >= 0 && car.x < w && car.y < h)
                        view(car.y, car.x) = 1;
                return grid;
            },
            "The unit grid (2 x height rows, 2 x width columns), 1 where a car stands.")
        .def_property_readonly(
            "series",
            [](CPySimulation& sim) {
                const BusyLock busy(sim);
                // Each access builds new arrays from the whole series.
                return SeriesDict(sim.Series());
            },
            "The measures of every tick so far, as trafilane-sim run --series writes them: a "
            "dict of numpy arrays (time, cars, moved, births, arrivals, refused, obstacles, "
            "density, flow, mean_trip_time).");
}
