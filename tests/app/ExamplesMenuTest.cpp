/*
 * Checks the Examples submenu that the shell builds from an index file in an examples folder: its
 * place and texts in both menu bars, the English texts under an English locale, each entry opening
 * as an untitled copy, the filtering of index lines and the empty case. ExamplesFolder selects the
 * folder through SetExamplesFolder for the length of one test, and clears it with an empty string
 * afterwards. Each test reads the index with ReadExamplesIndex and compares the resulting entries
 * against the menu's actions, which ExamplesMenu finds in whichever menu bar is shown at that
 * moment.
 */
#include "app/ExamplesMenu.h"

#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/ExamplesIndex.h"
#include "model/CircuitFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// The examples folder the build puts next to the editor.
QString BuildExamples() {
    // The folder path comes from a build-time macro.
    return QStringLiteral(TRAFILANE_EXAMPLES_BUILD_DIR);
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The examples submenu of the File menu in the menu bar shown now, and the item before it.
QMenu* ExamplesMenu(CMainFrame* frame, QString* previous = nullptr) {
    // The first menu-bar entry is taken to be the File menu. If the bar is empty or that entry has
    // no menu, the result is nullptr.
    const QList<QAction*> menus = frame->menuBar()->actions();
    if (menus.isEmpty() || menus.front()->menu() == nullptr)
        return nullptr;
    const QList<QAction*> items = menus.front()->menu()->actions();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Matches on object name, not title, so the lookup works in any interface language.
        if (QMenu* sub = items[i]->menu(); sub != nullptr && sub->objectName() == "examplesMenu") {
            // Nothing is reported when the submenu is the first item.
            if (previous != nullptr && i > 0)
                *previous = items[i - 1]->text();
            return sub;
        }
    }
    return nullptr;
}

// Selects an examples folder for the sessions of one test.
struct ExamplesFolder {
    explicit ExamplesFolder(const QString& folder) { SetExamplesFolder(folder); }
    ~ExamplesFolder() { SetExamplesFolder(QString()); }
};

} // namespace

class ExamplesMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Both menu bars offer the examples right after "Ouvrir...", each with its description as
    // prompt and tool tip, in the order of the index.
    void bothMenuBarsListTheIndex() {
        ExamplesFolder use(BuildExamples());
        const std::vector<ExampleEntry> entries = ReadExamplesIndex(BuildExamples());
        // The build's index lists ten examples.
        QCOMPARE(entries.size(), std::size_t{10});
        AppSession app;
        // First with the initial circuit open, then after closing its only window, so that the
        // menu bar without a circuit is checked too.
        for (const bool circuitOpen : {true, false}) {
            if (!circuitOpen) {
                app.Frame()->GetActiveFrame()->close();
                AppSession::Settle();
            }
            QCOMPARE(app.Frame()->IsCircuitMenuShown(), circuitOpen);
            QString previous;
            QMenu* menu = ExamplesMenu(app.Frame(), &previous);
            QVERIFY(menu != nullptr);
            QCOMPARE(menu->title(), QStringLiteral("E&xemples"));
            // The previous item's text includes the tab and the shortcut.
            QCOMPARE(previous, QStringLiteral("&Ouvrir...\tCtrl+O"));
            QVERIFY(menu->toolTipsVisible());
            const QList<QAction*> actions = menu->actions();
            QCOMPARE(actions.size(), qsizetype(entries.size()));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                QCOMPARE(actions[i]->text(), entries[i].titleFr);
                QCOMPARE(actions[i]->statusTip(), entries[i].descriptionFr);
                QCOMPARE(actions[i]->toolTip(), entries[i].descriptionFr);
                QVERIFY(actions[i]->isEnabled());
            }
        }
        // These checks run after the loop, with no circuit open.
        QCOMPARE(ExamplesMenu(app.Frame())->actions().front()->text(),
                 QStringLiteral("Carrefour à feux"));
        QVERIFY(ExamplesMenu(app.Frame())
                    ->actions()
                    .last()
                    ->statusTip()
                    .startsWith(QStringLiteral("110 x 110")));
    }

    // In an English interface the menu shows the English titles and descriptions, and the copy
    // takes the English title.
    void englishInterfaceShowsEnglishTexts() {
        ExamplesFolder use(BuildExamples());
        // The member previous is initialised before the constructor body runs, so it holds the old
        // default locale, which the destructor restores.
        struct EnglishLocale {
            EnglishLocale() {
                QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
            }
            ~EnglishLocale() { QLocale::setDefault(previous); }
            QLocale previous;
        } english;
        const std::vector<ExampleEntry> entries = ReadExamplesIndex(BuildExamples());
        AppSession app;
        const QList<QAction*> actions = ExamplesMenu(app.Frame())->actions();
        QCOMPARE(actions.size(), qsizetype(entries.size()));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            QCOMPARE(actions[i]->text(), entries[i].titleEn);
            QCOMPARE(actions[i]->statusTip(), entries[i].descriptionEn);
        }
        // Opening the first entry names the copy with its English title.
        actions.front()->trigger();
        AppSession::Settle();
        QCOMPARE(QString::fromStdString(app.Doc()->GetTitle()),
                 QStringLiteral("Crossroad with lights"));
    }

    // Every entry opens from the menu as an untitled, unmodified copy, with no circuit open
    // before; saving the copy asks for a new name and leaves the bundled file alone.
    void everyEntryOpensAsAnUntitledCopy() {
        ExamplesFolder use(BuildExamples());
        AppSession app;
        // Closes the initial circuit so the first copy opens with no circuit before it.
        app.Frame()->GetActiveFrame()->close();
        AppSession::Settle();
        const QList<QAction*> actions = ExamplesMenu(app.Frame())->actions();
        for (const ExampleEntry& entry : ReadExamplesIndex(BuildExamples())) {
            const QString path = QDir(BuildExamples()).filePath(entry.fileName);
            const QByteArray bundled = FileBytes(path);
            // The bundled bytes are parsed independently so that the opened document can be
            // compared with them.
            const CircuitReadResult read =
                ReadCircuit(std::span(reinterpret_cast<const std::uint8_t*>(bundled.constData()),
                                      std::size_t(bundled.size())));
            QVERIFY2(read.ok, qPrintable(entry.fileName));
            const std::size_t before = theApp->DocTemplate().Documents().size();

            // Actions are matched by the file name stored in their data, not by position.
            auto it = std::find_if(actions.begin(), actions.end(), [&](QAction* a) {
                return a->data().toString() == entry.fileName;
            });
            QVERIFY2(it != actions.end(), qPrintable(entry.fileName));
            (*it)->trigger();
            AppSession::Settle();

            QCOMPARE(theApp->DocTemplate().Documents().size(), before + 1);
            CDoc* doc = app.Doc();
            QVERIFY(doc != nullptr);
            QVERIFY(doc->GetPathName().empty());
            QVERIFY(!doc->IsModified());
            QCOMPARE(QString::fromStdString(doc->GetTitle()), entry.titleFr);
            // The opened copy must hold exactly the data read from the file.
            QVERIFY(doc->ToCircuitData() == read.data);
            QVERIFY(doc->m_errors.empty());

            app.prompts.saveNames.clear(); // the name dialog is cancelled
            app.Frame()->RouteCommand(ID_FILE_SAVE);
            // The proposal is the French title plus .tfl, and the bundled file's bytes stay the
            // same.
            QCOMPARE(app.prompts.proposedNames.last(), entry.titleFr + QStringLiteral(".tfl"));
            QCOMPARE(FileBytes(path), bundled);
            QVERIFY(app.prompts.messages.isEmpty());
            app.Frame()->GetActiveFrame()->close();
            AppSession::Settle();
        }
        // Opening examples adds nothing to the recent files.
        QVERIFY(theApp->RecentFiles().Files().isEmpty());
    }

    // Two choices of one entry give two documents.
    void choosingTwiceOpensTwoCopies() {
        ExamplesFolder use(BuildExamples());
        AppSession app;
        QAction* first = ExamplesMenu(app.Frame())->actions().front();
        first->trigger();
        // Both triggers happen before Settle; the initial circuit plus two copies make three
        // documents, and the copies are distinct objects.
        first->trigger();
        AppSession::Settle();
        QCOMPARE(theApp->DocTemplate().Documents().size(), std::size_t{3});
        QVERIFY(theApp->DocTemplate().Documents()[1].get() !=
                theApp->DocTemplate().Documents()[2].get());
    }

    // The index never leads outside its folder and lists only circuits that are there; a
    // damaged circuit is reported and opens nothing.
    void indexLinesAreCheckedAndDamagedFilesReported() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("examples")));
        const QDir folder(dir.filePath(QStringLiteral("examples")));
        const QByteArray circuit =
            FileBytes(QDir(BuildExamples()).filePath(QStringLiteral("crossroad.tfl")));
        WriteFile(folder.filePath(QStringLiteral("good.tfl")), circuit);
        WriteFile(folder.filePath(QStringLiteral("damaged.tfl")), circuit.left(30));
        WriteFile(folder.filePath(QStringLiteral(".hidden.tfl")), circuit);
        WriteFile(dir.filePath(QStringLiteral("outside.tfl")), circuit);
        // Fields are file, French title, French description, English title, English description.
        // Of these eleven lines only the first good.tfl line and the padded damaged.tfl line
        // survive; the others are a comment, a blank, an absent file, paths leading out of the
        // folder or into a subfolder, a hidden file, three or six fields instead of five, and an
        // empty title.
        WriteFile(folder.filePath(QStringLiteral("index.txt")),
                  "# comment | a | b | c | d\n"
                  "\n"
                  "good.tfl | Bon | Un bon circuit | Good | A good circuit\n"
                  "missing.tfl | Absent | x | Missing | x\n"
                  "../outside.tfl | Dehors | x | Outside | x\n"
                  "sub/good.tfl | Dossier | x | Folder | x\n"
                  ".hidden.tfl | Caché | x | Hidden | x\n"
                  "good.tfl | Trois champs | x\n"
                  "good.tfl | Six | champs | a | b | c\n"
                  "good.tfl |  | sans titre | Untitled | x\n"
                  "  damaged.tfl|Abîmé|Un circuit abîmé|Damaged|A damaged circuit  \n");
        const std::vector<ExampleEntry> entries = ReadExamplesIndex(folder.path());
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(entries[0].fileName, QStringLiteral("good.tfl"));
        QCOMPARE(entries[0].titleEn, QStringLiteral("Good"));
        QCOMPARE(entries[0].descriptionFr, QStringLiteral("Un bon circuit"));
        QCOMPARE(entries[1].fileName, QStringLiteral("damaged.tfl"));
        // Spaces around the line and its fields are trimmed.
        QCOMPARE(entries[1].descriptionEn, QStringLiteral("A damaged circuit"));

        ExamplesFolder use(folder.path());
        AppSession app;
        const QList<QAction*> actions = ExamplesMenu(app.Frame())->actions();
        QCOMPARE(actions.size(), 2);
        // The damaged entry opens nothing: there is still one document, and one message names the
        // file and gives a reason after its first line.
        actions[1]->trigger();
        AppSession::Settle();
        QCOMPARE(theApp->DocTemplate().Documents().size(), std::size_t{1});
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages[0].contains(QStringLiteral("damaged.tfl")));
        QVERIFY(!app.prompts.messages[0].section(u'\n', 1).trimmed().isEmpty());
    }

    // Without any examples folder the submenu says so and offers nothing.
    void noExamplesFolder() {
        // An empty folder has no index at all.
        QTemporaryDir empty;
        ExamplesFolder use(empty.path());
        AppSession app;
        const QList<QAction*> actions = ExamplesMenu(app.Frame())->actions();
        QCOMPARE(actions.size(), 1);
        // The only item is a disabled notice.
        QCOMPARE(actions[0]->text(), QStringLiteral("Aucun exemple installé"));
        QVERIFY(!actions[0]->isEnabled());
    }
};

static RegisterAppTest<ExamplesMenuTest> s_register;
#include "ExamplesMenuTest.moc"
