/*
 * Writes the simulation's messages to the error stream after the program name; a log error also
 * marks the run as failed.
 */
#include "cli/HeadlessHost.h"

#include "cli/CircuitCommands.h"

#include <ostream>

void CHeadlessHost::ShowMessage(int stringId) {
    if (stringId == IDS_ERRORS_LEFT)
        m_err << ProgramName << ": " << ErrorsLeftText << '\n';
}

void CHeadlessHost::ReportLogError(const std::string& message) {
    m_logFailed = true;
    m_err << ProgramName << ": " << message << '\n';
}
