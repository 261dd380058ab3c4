/*
 * Runs a circuit from Python on a private CDoc driven by a CSimController, with the controller's
 * messages collected in m_messages. The constructor loads the circuit, refuses it if it has any
 * connection errors, and then attaches the document and starts the run. Run, Step and AddObstacles
 * then drive the controller, and Cars copies each car into a row.
 */
#include "python/PySimulation.h"

#include "cli/CircuitCommands.h"
#include "cli/HeadlessRun.h"

#include <stdexcept>

CPySimulation::CPySimulation(const CPyCircuit& circuit, std::uint32_t seed) : m_random(seed) {
    std::string error;
    if (!m_doc.LoadFrom(circuit.data, error))
        throw CircuitError(error);
    // Every error rectangle is listed in the message, for example "2 connection error(s) (left top
    // right bottom): (1 2 3 4) (5 6 7 8)".
    if (!m_doc.m_errors.empty()) {
        std::string text = std::to_string(m_doc.m_errors.size()) +
                           " connection error(s) (left top right bottom):";
        for (const Rect& r : m_doc.m_errors)
            text += " (" + std::to_string(r.left) + ' ' + std::to_string(r.top) + ' ' +
                    std::to_string(r.right) + ' ' + std::to_string(r.bottom) + ')';
        throw CircuitError(text);
    }
    m_control.SetDocument(&m_doc);
    m_control.OnSimRun();
    // OnSimRun can leave the controller stopped even with no connection errors, and that is
    // reported as a circuit error too.
    if (!m_control.m_running)
        throw CircuitError(ErrorsLeftText);
}

void CPySimulation::Run(int steps, int period, const std::optional<std::string>& logPath) {
    if (steps < 0 || period < 1)
        throw std::invalid_argument("steps must be at least 0 and period at least 1");
    if (logPath && !m_control.OpenLog(*logPath))
        throw FileError(*logPath + " : " + m_control.LastLogOpenError());
    // The messages are emptied first, so that only what this run writes can turn into a FileError.
    m_messages.str({});
    RunTicks(m_control, steps, period);
    // The log is closed after the ticks, so the file holds only this call's lines.
    m_control.CloseLog();
    if (logPath && m_host.LogFailed() && !m_messages.str().empty()) {
        std::string message = m_messages.str();
        // The program-name prefix and trailing newlines are stripped, so the exception text is
        // just the system's message.
        if (message.starts_with(std::string(ProgramName) + ": "))
            message.erase(0, std::string(ProgramName).size() + 2);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        throw FileError(message);
    }
}

void CPySimulation::Step(int n) {
    if (n < 0)
        throw std::invalid_argument("n must be at least 0");
    // With period equal to n the n steps run as a single tick, and n = 0 skips the run entirely.
    if (n > 0)
        RunTicks(m_control, n, n);
}

void CPySimulation::AddObstacles(int count) {
    if (count < 0)
        throw std::invalid_argument("count must be at least 0");
    for (int i = 0; i < count; ++i)
        m_control.OnSimAddObstacle();
}

std::vector<PyCarRow> CPySimulation::Cars() const {
    std::vector<PyCarRow> rows;
    for (const SimCar& car : m_control.m_sim.Cars())
        rows.push_back({car.id, car.x, car.y, car.heading, car.speed, car.IsObstacle()});
    return rows;
}
