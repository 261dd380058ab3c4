// The activity log of a run: opening, emptying at each start, one line per tick.
#include "model/Doc.h"
#include "model/SystemErrorText.h"
#include "sim/SimController.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRegularFile(std::FILE* f) {
    struct stat st {};
    return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

} // namespace

bool CSimController::OpenLog(const std::string& path) {
    CloseLog();
    m_logOpenError.clear();
    // Writing the log over the circuit it comes from would destroy the circuit.
    if (m_doc != nullptr && SameFile(path, m_doc->GetPathName())) {
        m_logOpenError =
            InLanguage(m_language, "c'est le fichier du circuit", "it is the circuit's file");
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        m_logOpenError = SystemErrorText(errno, m_language);
        return false;
    }
    AttachLog(f, path);
    return true;
}

void CSimController::AttachLog(std::FILE* file, const std::string& name) {
    CloseLog();
    if (file == nullptr)
        return;
    // Unbuffered: each tick's line is one write, so a failed one can be taken back whole.
    std::setvbuf(file, nullptr, _IONBF, 0);
    m_logFile = file;
    ++m_logGeneration;
    // The first line it gets is that of the next tick to begin; a start empties it.
    m_logFrom = !m_running ? 0 : m_batch ? m_batch->tick.StartTime() + m_batch->tick.Steps() : m_sim.Stats().time;
    m_logPath = name;
    m_logEnabled = true;
}

void CSimController::CloseLog() {
    if (m_logFile != nullptr) {
        std::fclose(m_logFile);
        m_logFile = nullptr;
        ++m_logGeneration;
    }
    m_logPath.clear();
    m_logEnabled = false;
}

std::string CSimController::ProposedLogPath() const {
    if (m_logFile != nullptr)
        return m_logPath;
    const std::string path = m_doc != nullptr ? m_doc->GetPathName() : std::string();
    // The extension is what follows the last dot of the file name, not of a folder's name.
    const std::size_t nameStart = path.find_last_of('/') + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::size_t end = dot != std::string::npos && dot >= nameStart ? dot : path.size();
    return path.substr(0, end) + ".csv";
}

void CSimController::EmptyLog() {
    std::fflush(m_logFile);
    // Pipes and terminals have nothing to empty.
    if (IsRegularFile(m_logFile) && ::ftruncate(::fileno(m_logFile), 0) != 0) {
        FailLog(errno);
        return;
    }
    std::rewind(m_logFile);
}

void CSimController::WriteLogLine(const std::string& line) {
    std::fseek(m_logFile, 0, SEEK_END);
    const long start = std::ftell(m_logFile);
    errno = 0;
    const std::size_t written = std::fwrite(line.data(), 1, line.size(), m_logFile);
    if (written == line.size() && std::fflush(m_logFile) == 0)
        return;
    const int err = errno != 0 ? errno : EIO;
    // Take back a partly written line, so that the file keeps whole lines only.
    if (start >= 0 && IsRegularFile(m_logFile))
        (void)!::ftruncate(::fileno(m_logFile), static_cast<off_t>(start));
    std::clearerr(m_logFile);
    FailLog(err);
}

void CSimController::FailLog(int err) {
    m_logEnabled = false;
    const std::string reason = SystemErrorText(err, m_language);
    if (m_language == Language::English)
        m_host.ReportLogError("Cannot write to the activity log \"" + m_logPath + "\": " + reason +
                              ". Logging is switched off.");
    else
        m_host.ReportLogError("Impossible d'écrire dans le journal « " + m_logPath +
                              " » : " + reason + ". La journalisation est désactivée.");
}
