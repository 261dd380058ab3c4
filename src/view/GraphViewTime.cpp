// The time control commands that need windows of their own: the seed, run until, the command
// line of the run.
#include "view/GraphView.h"

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "sim/StateFile.h"
#include "view/CommandIds.h"
#include "view/TimeControlDlgs.h"
#include "view/ViewLanguage.h"
#include "view/ViewShell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

// The progress bar's range: the simulation time may exceed what an int holds.
constexpr int ProgressScale = 1000;

} // namespace

void CGraphView::OnChooseSeed() {
    CSeedDlg dialog(m_sim.FixedSeed(), m_sim.ShownSeed(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_sim.SetFixedSeed(dialog.Seed());
}

void CGraphView::OnRunUntil() {
    // With no run under way, the dialog starts from time 0.
    const std::int64_t now = m_sim.m_running ? m_sim.Traffic().stats.time : 0;
    CRunUntilDlg dialog(now, m_sim.m_stepsPerTick, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    RunUntil(dialog.Target());
}

void CGraphView::RunUntil(std::int64_t target) {
    // If the controller does not start a run, no progress dialog is shown.
    if (!m_sim.StartRunUntil(target))
        return;
    auto* progress = new QProgressDialog(this);
    progress->setWindowTitle(tr("Avancer jusqu'à"));
    progress->setCancelButtonText(tr("Arrêter"));
    progress->setRange(0, ProgressScale);
    // The dialog neither resets nor closes at its maximum; RunUntilProgress closes it once the run
    // is no longer active.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(0);
    progress->setWindowModality(Qt::WindowModal);
    // Cancel only asks the controller to stop, and the dialog stays until RunUntilProgress sees
    // the run has ended.
    connect(progress, &QProgressDialog::canceled, this, [this] { m_sim.CancelRunUntil(); });
    m_untilProgress = progress;
    // The first value and label are set before the dialog appears.
    RunUntilProgress();
    progress->show();
}

void CGraphView::RunUntilProgress() {
    if (m_untilProgress == nullptr)
        return;
    if (!m_sim.RunUntilActive()) {
        QProgressDialog* progress = m_untilProgress;
        m_untilProgress = nullptr;
        // Closing a QProgressDialog emits canceled, so disconnecting first keeps a finished run
        // from getting a CancelRunUntil.
        progress->disconnect(this);
        progress->close();
        progress->deleteLater();
        return;
    }
    const CSimController::UntilProgress p = m_sim.RunUntilState();
    // The span is at least 1, so a target equal to the start cannot divide by zero. Example: from
    // 200, target 1200 and time 700 give 0.5, which is a bar value of 500.
    const double span = static_cast<double>(std::max<std::int64_t>(p.target - p.from, 1));
    m_untilProgress->setValue(static_cast<int>(
        std::clamp(static_cast<double>(p.time - p.from) / span, 0.0, 1.0) * ProgressScale));
    // The steps-per-second figure uses the number format of the view's language.
    const QLocale numbers(ViewLanguage() == Language::English ? QLocale::English : QLocale::French);
    m_untilProgress->setLabelText(tr("Temps %1 sur %2 : %3 pas par seconde")
                                      .arg(p.time)
                                      .arg(p.target)
                                      .arg(numbers.toString(p.stepsPerSecond, 'f', 0)));
}

void CGraphView::OnCopyRunCommand() {
    if (m_doc == nullptr)
        return;
    // The controller judges from the path, the modified flag and the circuit's digest whether a
    // command line can redo this run.
    const RunCircuitFile file{m_doc->GetPathName(), m_doc->IsModified(),
                              CircuitDigest(m_doc->ToCircuitData())};
    const RunCommandResult result = m_sim.RunCommandLine(file);
    if (!result.ok) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(),
                                 tr("Aucune commande ne refait ce calcul : %1")
                                     .arg(QString::fromStdString(result.reason)));
        return;
    }
    const QString command = QString::fromStdString(result.command);
    QGuiApplication::clipboard()->setText(command);
    if (IViewShell* shell = GetViewShell())
        shell->ShowStatusMessage(tr("Commande copiée : %1").arg(command));
}

void CGraphView::ShowStatus(const std::string& message) {
    if (IViewShell* shell = GetViewShell())
        shell->ShowStatusMessage(QString::fromStdString(message));
}
