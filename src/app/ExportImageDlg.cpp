/*
 * Lets the user export the view as PNG, either the whole circuit or the visible part at the
 * window's zoom. ExportViewPicture reopens the choice dialog until ExportSizeProblem accepts the
 * area, then asks for a file name, then runs ExportPicture under a progress window. The
 * simulation's tick flag is held set during the export, and a cancel by the user is not reported
 * as an error.
 */
#include "app/ExportImageDlg.h"

#include "app/App.h"
#include "app/UserPrompts.h"
#include "model/Doc.h"
#include "sim/SimController.h"
#include "view/GraphView.h"
#include "view/PngExport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString SizeText(QSize s) {
    return CExportImageDlg::tr("%1 x %2 pixels").arg(s.width()).arg(s.height());
}

// The circuit's name with the extension .png, in the circuit's folder.
QString ProposedPath(const CGraphView& view) {
    const CDoc* doc = view.GetDocument();
    if (doc == nullptr)
        return QStringLiteral("circuit.png");
    const QString path = QString::fromStdString(doc->GetPathName());
    if (path.isEmpty())
        return QString::fromStdString(doc->GetTitle()) + QStringLiteral(".png");
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".png"));
}

// The view's simulation ticks that arrive while the picture is written are dropped: every band
// shows the same moment.
class TicksHeld {
public:
    // The old value is kept and put back on destruction, so a hold inside another hold leaves the
    // flag set.
    explicit TicksHeld(bool& guard) : m_guard(guard), m_was(guard) { guard = true; }
    ~TicksHeld() { m_guard = m_was; }
    TicksHeld(const TicksHeld&) = delete;
    TicksHeld& operator=(const TicksHeld&) = delete;

private:
    bool& m_guard;
    bool m_was;
};

} // namespace

CExportImageDlg::CExportImageDlg(QSize whole, QSize visible, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Exporter l'image"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Image PNG au zoom de la fenêtre :"), this));
    m_whole = new QRadioButton(tr("&Tout le circuit (%1)").arg(SizeText(whole)), this);
    m_visible = new QRadioButton(tr("La &partie visible (%1)").arg(SizeText(visible)), this);
    m_whole->setChecked(true);
    layout->addWidget(m_whole);
    layout->addWidget(m_visible);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CExportImageDlg::VisibleOnly() const { return m_visible->isChecked(); }

void CExportImageDlg::SetVisibleOnly(bool visible) { (visible ? m_visible : m_whole)->setChecked(true); }

void ExportViewPicture(CGraphView& view, QWidget* parent) {
    const QRect whole(0, 0, view.m_pixelWidth, view.m_pixelHeight);
    const QRect visible = view.VisiblePicture();
    CExportImageDlg dialog(whole.size(), visible.size(), parent);
    // When the whole circuit is refused already, the visible part is preselected.
    if (!ExportSizeProblem(whole.size()).isEmpty())
        dialog.SetVisibleOnly(true);
    QRect area;
    // A refused size shows the reason, switches to the visible part and reopens the dialog; a
    // cancel at any round writes nothing.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        area = dialog.VisibleOnly() ? visible : whole;
        const QString problem = ExportSizeProblem(area.size());
        if (problem.isEmpty())
            break;
        theApp->Prompts().ShowMessage(parent, problem);
        dialog.SetVisibleOnly(true);
    }
    QString path = theApp->Prompts().GetExportFileName(parent, ProposedPath(view));
    if (path.isEmpty())
        return;
    // A name with no extension gets ".png"; any other extension is left as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");

    // Held until the function returns, so the tick flag is restored after the export however it
    // ends.
    const TicksHeld held(view.Sim().m_tickRunning);
    QProgressDialog progress(CExportImageDlg::tr("Exportation de l'image..."),
                             CExportImageDlg::tr("Annuler"), 0, area.height(), parent);
    progress.setWindowModality(Qt::WindowModal);
    // The progress window appears only when the export takes longer than half a second.
    progress.setMinimumDuration(500);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    bool cancelled = false;
    // The callback returns false to stop the export; `cancelled` remembers why it stopped, so only
    // a real failure shows its error.
    const bool ok = ExportPicture(view, area, path, error, [&](int done, int) {
        progress.setValue(done);
        cancelled = progress.wasCanceled();
        return !cancelled;
    });
    QApplication::restoreOverrideCursor();
    progress.reset();
    if (!ok && !cancelled)
        theApp->Prompts().ShowMessage(parent, error);
}
