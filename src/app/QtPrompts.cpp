/*
 * Implements the prompt interface with Qt's standard modal dialogs: message boxes for questions
 * and warnings, file dialogs for circuit and PNG paths, and the grid size and about dialogs. Texts
 * are translated in the "Trafilane" context, and every message box carries the application title.
 * Each call returns only when the user has answered.
 */
#include "app/QtPrompts.h"

#include "app/AboutBox.h"
#include "app/CommandTable.h"
#include "app/ExportImageDlg.h"
#include "app/GridSizeDlg.h"
#include "view/DocCommands.h"

#include <QFileDialog>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>

namespace {

// The circuit filter from the document strings, followed by an all-files entry; ";;" separates the
// filters.
QString CircuitFilters() {
    return GetDocString(DocFilterName) +
           TrText(QT_TRANSLATE_NOOP("Trafilane", ";;Tous les fichiers (*)"));
}

} // namespace

// Yes is the default button. Any other result, including closing the box with Escape, falls to the
// default branch and means Cancel.
IUserPrompts::SaveAnswer CQtPrompts::AskSaveChanges(QWidget* parent, const QString& title) {
    const auto answer = QMessageBox::question(
        parent, QString::fromUtf8(AppTitle),
        TrText(QT_TRANSLATE_NOOP("Trafilane", "Enregistrer les modifications apportées à %1 ?"))
            .arg(title),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (answer) {
    case QMessageBox::Yes: return SaveAnswer::Yes;
    case QMessageBox::No: return SaveAnswer::No;
    default: return SaveAnswer::Cancel;
    }
}

// The copy's time is shown in local time, in the locale's short format. Every answer except Yes,
// closing the box included, means the copy is not wanted.
bool CQtPrompts::AskRestoreRecovered(QWidget* parent, const QString& title, const QDateTime& written) {
    const QString when = QLocale().toString(written.toLocalTime(), QLocale::ShortFormat);
    const auto answer = QMessageBox::question(
        parent, QString::fromUtf8(AppTitle),
        TrText(QT_TRANSLATE_NOOP("Trafilane",
                                 "Trafilane s'est arrêté sans enregistrer les modifications de %1.\n"
                                 "Une copie du %2 a été conservée. Voulez-vous la récupérer ?\n"
                                 "Si vous répondez non, la copie sera supprimée."))
            .arg(title, when),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    return answer == QMessageBox::Yes;
}

void CQtPrompts::ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QString::fromUtf8(AppTitle), text);
}

QString CQtPrompts::GetOpenFileName(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, TrText(QT_TRANSLATE_NOOP("Trafilane", "Ouvrir")),
                                        QString(), CircuitFilters());
}

// A dialog object is used instead of the static call so the default suffix can be set. The suffix
// is the document extension minus its first character. Cancelling, or accepting with no file
// selected, gives an empty string.
QString CQtPrompts::GetSaveFileName(QWidget* parent, const QString& proposed) {
    QFileDialog dialog(parent, TrText(QT_TRANSLATE_NOOP("Trafilane", "Enregistrer sous")),
                       QString(), CircuitFilters());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(GetDocString(DocFilterExt).mid(1));
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString CQtPrompts::GetExportFileName(QWidget* parent, const QString& proposed) {
    return QFileDialog::getSaveFileName(parent, CExportImageDlg::tr("Exporter l'image"), proposed,
                                        CExportImageDlg::tr("Images PNG (*.png)"));
}

// The dialog starts from the request's size and minimums. The request is changed only when the
// dialog is accepted.
bool CQtPrompts::AskGridSize(QWidget* parent, GridSizeRequest& request) {
    CGridSizeDlg dlg(*this, parent);
    dlg.m_width = request.width;
    dlg.m_height = request.height;
    dlg.m_minWidth = request.minWidth;
    dlg.m_minHeight = request.minHeight;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    request.width = dlg.m_width;
    request.height = dlg.m_height;
    return true;
}

void CQtPrompts::ShowAbout(QWidget* parent) { ShowAboutBox(parent); }
