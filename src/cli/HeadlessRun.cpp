#include "cli/HeadlessRun.h"

#include "cli/CircuitCommands.h"
#include "cli/HeadlessHost.h"
#include "cli/ProgressBar.h"
#include "model/Doc.h"
#include "sim/Random.h"
#include "sim/SimController.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <unistd.h>

namespace {

// The log on standard output: a stream of its own on a copy of the descriptor, so that the run
// control may close it like any log.
std::FILE* OpenStandardOutput() {
    const int fd = ::dup(STDOUT_FILENO);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr)
        ::close(fd);
    return f;
}

} // namespace

int CommandRun(const RunOptions& options, std::ostream& out, std::ostream& err) {
    CDoc doc;
    if (!LoadCircuit(doc, options.file, err))
        return ExitBadInput;
    if (!doc.m_errors.empty()) {
        err << ProgramName << ": " << options.file << " : " << doc.m_errors.size()
            << " erreur(s) de connexion (gauche haut droite bas) :\n";
        for (const Rect& r : doc.m_errors)
            err << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
        return ExitBadInput;
    }
    if (options.obstacles.LastTime() >= options.steps)
        err << ProgramName << ": attention : des gêneurs sont demandés après la fin du calcul (temps "
            << options.steps << ")\n";

    const std::uint32_t seed = options.seed ? *options.seed : SeedFromClock();
    CMtRandom random(seed);
    CHeadlessHost host(err);
    CSimController control(host, random);
    control.SetDocument(&doc);
    control.m_beforeStep = [&options](CSimulation& sim) { options.obstacles.Apply(sim); };

    const bool toStdout = options.logPath == "-";
    if (!options.logPath.empty() && !toStdout && !control.OpenLog(options.logPath)) {
        err << ProgramName << ": impossible d'ouvrir le journal « " << options.logPath
            << " » : " << control.LastLogOpenError() << '\n';
        return ExitBadInput;
    }
    if (!options.seed)
        err << ProgramName << ": graine " << seed << " (--seed " << seed
            << " refait ce calcul)\n";
    control.OnSimRun();
    if (!control.m_running)
        return ExitBadInput;
    // Attached after the start, which empties an open log: standard output is not ours to empty.
    if (toStdout) {
        out.flush();
        std::FILE* f = OpenStandardOutput();
        if (f == nullptr) {
            err << ProgramName << ": impossible d'écrire le journal sur la sortie standard\n";
            return ExitBadInput;
        }
        control.AttachLog(f, "sortie standard");
    }

    CProgressBar progress(err, options.progress, options.steps);
    const int period = std::max(options.period, 1);
    for (int done = 0; done < options.steps;) {
        control.m_stepsPerTick = std::min(period, options.steps - done);
        control.OnTimer(1);
        done += control.m_stepsPerTick;
        progress.Update(done);
    }
    progress.Finish();
    control.CloseLog();
    out << control.StatisticsText() << '\n';
    out.flush();
    return host.LogFailed() ? ExitLogFailed : ExitOk;
}
