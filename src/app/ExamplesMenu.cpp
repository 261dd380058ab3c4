/*
 * Builds the examples submenu from the index and opens a chosen example as a new untitled
 * document. Each action captures the folder and its entry by value, so it keeps working from the
 * folder found when the menu was built. OpenExampleCopy loads the file twice: into a throwaway
 * document to check it, then into the document the template creates, which has no path, so a save
 * must ask for a name.
 */
#include "app/ExamplesMenu.h"

#include "app/App.h"
#include "app/DocTemplate.h"
#include "app/ExamplesIndex.h"
#include "app/MainFrame.h"
#include "app/UserPrompts.h"
#include "model/CircuitFile.h"
#include "model/Doc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>

namespace {

QString Tr(const char* text) {
    return QCoreApplication::translate("CExamplesMenu", text);
}

// The title becomes the document's title and the name a save proposes: no folder in it.
std::string DocumentTitle(const QString& title) {
    // Slashes become dashes, e.g. "A/B" gives "A-B", so the save name proposed from the title
    // points into no folder.
    QString t = title;
    t.replace(u'/', u'-');
    t.replace(u'\\', u'-');
    return t.toStdString();
}

} // namespace

// Follows the default QLocale, which is compared to English only.
bool ExamplesInEnglish() {
    return QLocale().language() == QLocale::English;
}

QMenu* AddExamplesMenu(QMenu* fileMenu, QAction* after) {
    auto* menu = new QMenu(Tr(QT_TRANSLATE_NOOP("CExamplesMenu", "E&xemples")), fileMenu);
    menu->setObjectName(QStringLiteral("examplesMenu"));
    menu->setToolTipsVisible(true);
    const QString folder = FindExamplesFolder();
    const bool english = ExamplesInEnglish();
    for (const ExampleEntry& entry : ReadExamplesIndex(folder)) {
        QString text = entry.Title(english);
        // A single '&' would mark a shortcut letter; doubled it shows literally.
        text.replace(u'&', QStringLiteral("&&"));
        QAction* action = menu->addAction(text);
        action->setStatusTip(entry.Description(english));
        action->setToolTip(entry.Description(english));
        action->setData(entry.fileName);
        QObject::connect(action, &QAction::triggered, menu,
                         [folder, entry] { OpenExampleCopy(folder, entry); });
    }
    if (menu->isEmpty()) {
        QAction* none =
            menu->addAction(Tr(QT_TRANSLATE_NOOP("CExamplesMenu", "Aucun exemple installé")));
        none->setEnabled(false);
    }

    const QList<QAction*> actions = fileMenu->actions();
    const qsizetype at = actions.indexOf(after);
    // When `after` is missing or last, `before` is null and insertMenu appends the submenu at the
    // end.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    fileMenu->insertMenu(before, menu);
    return menu;
}

CDoc* OpenExampleCopy(const QString& folder, const ExampleEntry& entry) {
    const QString path = QDir(folder).filePath(entry.fileName);
    CircuitReadResult read = ReadCircuitFile(QFile::encodeName(path).toStdString());
    std::string error = read.error;
    if (read.ok) {
        // Checked before any window opens, so that a failure leaves nothing behind.
        CDoc check;
        if (!check.LoadFrom(read.data, error))
            read.ok = false;
    }
    if (!read.ok) {
        theApp->Prompts().ShowMessage(
            theApp->MainFrame(),
            Tr(QT_TRANSLATE_NOOP("CExamplesMenu", "Impossible d'ouvrir l'exemple « %1 ».\n%2"))
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error)));
        return nullptr;
    }
    // The empty path makes a new numbered circuit with its window; the example's content then
    // replaces it.
    CDoc* doc = theApp->DocTemplate().OpenDocumentFile(QString());
    if (doc == nullptr)
        return nullptr;
    // The same data already loaded into the check document, so its result is not looked at again.
    doc->LoadFrom(read.data, error);
    // Cleared so that closing an unchanged example asks nothing.
    doc->SetModifiedFlag(false);
    doc->SetTitle(DocumentTitle(entry.Title(ExamplesInEnglish())));
    // The title changed after the window was made, so its caption is refreshed.
    theApp->DocTemplate().UpdateFrameTitles(doc);
    return doc;
}
