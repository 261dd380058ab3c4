/*
 * Drives the circuit document life cycle through the whole shell: saving, failed saves, the save
 * question on close and quit, several windows onto one circuit, the main caption, opening damaged
 * or already open files, the recent-files list, dropped files, the grid size command and the about
 * box. Each test builds an AppSession and steers it through its prompts object: fields such as
 * saveNames, saveAnswers, openNames and gridAnswer script the answers, while proposedNames,
 * saveQuestions, messages and gridRequests record what was asked. Commands go through the main
 * frame's RouteCommand, and AppSession::Settle is called before checks that follow closes, drops
 * or window state changes. The static RegisterAppTest at the end adds the class to the factories
 * that main runs.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"

#include <functional>

#include <QAction>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

using Answer = IUserPrompts::SaveAnswer;

// Removes Qt's "[*]" modified placeholder from the raw title, so a comparison sees only the
// circuit name whatever the modified state.
QString Title(CChildFrame* frame) { return frame->windowTitle().remove(QStringLiteral("[*]")); }

// A keepBytes of -1 copies the whole file; any other value keeps only that many leading bytes, so
// 40 yields a cut-off circuit. A failing QVERIFY here returns from this helper only: the test is
// marked failed, but the caller carries on.
void CopyFile(const QString& from, const QString& to, qsizetype keepBytes = -1) {
    QFile in(from);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    if (keepBytes >= 0)
        bytes.truncate(keepBytes);
    QFile out(to);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// A missing or unreadable file gives an empty array rather than a failure, so a byte comparison
// still runs.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class DocLifecycleTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init before every test function, which is why the recent-files checks can expect
    // an empty list at the start of each test.
    void init() { ClearSettings(); }

    // A never-saved circuit asks for a name once; later saves go to that file.
    void saveNewCircuit() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mine.tfl"));
        AppSession app;
        app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        // Adding a node is enough to mark the child frame modified before any save.
        QVERIFY(app.Frame()->GetActiveFrame()->isWindowModified());
        // The save-name dialog will answer with this path.
        app.prompts.saveNames = {path};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_SAVE));
        // The first untitled circuit is Trafilane1, so the dialog proposes Trafilane1.tfl, and it
        // is asked exactly once.
        QCOMPARE(app.prompts.proposedNames, QStringList{QStringLiteral("Trafilane1.tfl")});
        QVERIFY(QFile::exists(path));
        QVERIFY(!app.Doc()->IsModified());
        QCOMPARE(Title(app.Frame()->GetActiveFrame()), QStringLiteral("mine.tfl"));
        QVERIFY(!app.Frame()->GetActiveFrame()->isWindowModified());
        QCOMPARE(theApp->RecentFiles().Files(), QStringList{path});

        const QByteArray first = FileBytes(path);
        app.Doc()->AddNode(MakeNode(RoadEnd, 3, 2, Left));
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_SAVE));
        // Still one proposed name: the second save goes straight to the known path, and the
        // changed bytes prove it was written.
        QCOMPARE(app.prompts.proposedNames.size(), 1);
        QVERIFY(FileBytes(path) != first);

        app.prompts.saveNames = {dir.filePath(QStringLiteral("copy.tfl"))};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_SAVE_AS));
        // Save As proposes the current path, then the window takes the new file's name and both
        // files hold the same bytes.
        QCOMPARE(app.prompts.proposedNames.last(), path);
        QCOMPARE(Title(app.Frame()->GetActiveFrame()), QStringLiteral("copy.tfl"));
        QCOMPARE(FileBytes(dir.filePath(QStringLiteral("copy.tfl"))), FileBytes(path));
    }

    // A save that fails says why, and the circuit stays modified under its old name.
    void failedSaveKeepsTheCircuitModified() {
        QTemporaryDir dir;
        // The parent folder is never created, so writing this file fails.
        const QString path = dir.filePath(QStringLiteral("missing-folder/x.tfl"));
        AppSession app;
        app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        app.prompts.saveNames = {path};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_SAVE));
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages[0].contains(QStringLiteral("x.tfl")));
        // The text after the first newline is the reason; it must not be blank.
        QVERIFY(!app.prompts.messages[0].section(u'\n', 1).trimmed().isEmpty());
        QVERIFY(app.Doc()->IsModified());
        // The window keeps its untitled name because the failed save must not adopt the path.
        QCOMPARE(Title(app.Frame()->GetActiveFrame()), QStringLiteral("Trafilane1"));
        QVERIFY(theApp->RecentFiles().Files().isEmpty());
    }

    // Columns are the answer to the save question, whether the name dialog returns a name, and the
    // expected outcome. In "yes, name dialog cancelled", Yes leads to the name dialog, which has
    // no scripted name and so cancels: nothing closes and nothing is written.
    void closeAsksToSave_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("nameGiven");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << int(Answer::Yes) << true << true << true;
        QTest::newRow("yes, name dialog cancelled") << int(Answer::Yes) << false << false << false;
        QTest::newRow("no") << int(Answer::No) << false << true << false;
        // A name is scripted here only to prove that Cancel stops before any save dialog: the file
        // must not appear.
        QTest::newRow("cancel") << int(Answer::Cancel) << true << false << false;
    }
    void closeAsksToSave() {
        QFETCH(int, answer);
        QFETCH(bool, nameGiven);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("closing.tfl"));
        AppSession app;
        app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        app.prompts.saveAnswers = {static_cast<Answer>(answer)};
        if (nameGiven)
            app.prompts.saveNames = {path};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_CLOSE));
        AppSession::Settle();
        // Exactly one question, naming the untitled circuit.
        QCOMPARE(app.prompts.saveQuestions, QStringList{QStringLiteral("Trafilane1")});
        QCOMPARE(theApp->DocTemplate().Documents().empty(), closed);
        QCOMPARE(app.Frames().empty(), closed);
        QCOMPARE(QFile::exists(path), saved);
    }

    // Several windows onto one circuit: the circuit lives until its last window closes, and only
    // that close asks to save.
    void windowsOfOneCircuit() {
        AppSession app;
        CDoc* doc = app.Doc();
        // A second window on the same document: both frames share app.Doc(), and their titles gain
        // ":1" and ":2".
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        QCOMPARE(app.Frames().size(), std::size_t{2});
        QCOMPARE(app.Doc(), doc);
        QCOMPARE(Title(app.Frames()[0]), QStringLiteral("Trafilane1:1"));
        QCOMPARE(Title(app.Frames()[1]), QStringLiteral("Trafilane1:2"));
        // The new window has its own view, distinct from the first frame's.
        QVERIFY(app.View() != app.Frames()[0]->GetActiveView());

        doc->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        QVERIFY(app.Frames()[0]->isWindowModified());
        QVERIFY(app.Frames()[1]->isWindowModified());

        // Closing one of two windows asks nothing, and the remaining window's title loses its ":1"
        // suffix.
        app.Frames()[1]->close();
        AppSession::Settle();
        QVERIFY(app.prompts.saveQuestions.isEmpty());
        QCOMPARE(app.Frames().size(), std::size_t{1});
        QCOMPARE(Title(app.Frames()[0]), QStringLiteral("Trafilane1"));
        QCOMPARE(theApp->DocTemplate().Documents().size(), std::size_t{1});

        // One scripted answer, consumed by the question that closing the last window must ask.
        app.prompts.saveAnswers = {Answer::No};
        app.Frames()[0]->close();
        AppSession::Settle();
        QCOMPARE(app.prompts.saveQuestions.size(), 1);
        QVERIFY(theApp->DocTemplate().Documents().empty());
        // With no document left, the circuit menu bar is no longer shown.
        QVERIFY(!app.Frame()->IsCircuitMenuShown());
    }

    // "&Fermer" closes every window of the circuit after one question.
    // The main window's caption names the active circuit window and carries its modified mark,
    // whether that window is maximised, restored or minimised.
    void mainCaptionNamesTheActiveWindow() {
        AppSession app;
        CChildFrame* frame = app.Frames().front();
        // Normal, minimised, maximised, then normal again; the outer loop repeats this unmodified
        // and then modified, giving eight caption checks.
        const std::vector<std::function<void()>> states = {
            [frame] { frame->showNormal(); }, [frame] { frame->showMinimized(); },
            [frame] { frame->showMaximized(); }, [frame] { frame->showNormal(); }};
        for (bool modified : {false, true}) {
            if (modified)
                app.Doc()->AddNode(MakeNode(RoadEnd, 3, 3, Right));
            for (const auto& state : states) {
                state();
                AppSession::Settle();
                // The caption is "Trafilane - " plus the active circuit's name, carrying the "[*]"
                // placeholder that isWindowModified fills.
                QCOMPARE(app.Frame()->windowTitle(), QStringLiteral("Trafilane - Trafilane1[*]"));
                QCOMPARE(app.Frame()->isWindowModified(), modified);
            }
        }
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        AppSession::Settle();
        // With two windows the caption follows the active one, here ":2".
        QCOMPARE(app.Frame()->windowTitle(), QStringLiteral("Trafilane - Trafilane1:2[*]"));
        app.prompts.saveAnswers = {IUserPrompts::SaveAnswer::No};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_CLOSE));
        AppSession::Settle();
        // Once every window is closed, the caption is the bare program name and nothing is marked
        // modified.
        QCOMPARE(app.Frame()->windowTitle(), QStringLiteral("Trafilane"));
        QVERIFY(!app.Frame()->isWindowModified());
    }

    // Two windows on one modified circuit: ID_FILE_CLOSE asks one question and closes both.
    void closeCommandClosesEveryWindow() {
        AppSession app;
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        app.prompts.saveAnswers = {Answer::No};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_CLOSE));
        AppSession::Settle();
        QCOMPARE(app.prompts.saveQuestions.size(), 1);
        QVERIFY(app.Frames().empty());
    }

    // Quitting asks for every modified circuit; a cancel keeps everything open.
    void quitAsksForEveryModifiedCircuit() {
        AppSession app;
        app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        // Two more circuits: Trafilane2 stays unmodified and Trafilane3, the active one, is
        // modified. The quit should therefore ask about 1 and 3 only.
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW));
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW));
        app.Doc()->AddNode(MakeNode(RoadEnd, 2, 2, Right));
        // No for Trafilane1, Cancel for Trafilane3: the cancel stops the quit, and all three
        // frames and the main window remain.
        app.prompts.saveAnswers = {Answer::No, Answer::Cancel};
        QVERIFY(app.Frame()->RouteCommand(ID_APP_EXIT));
        QCOMPARE(app.prompts.saveQuestions,
                 (QStringList{QStringLiteral("Trafilane1"), QStringLiteral("Trafilane3")}));
        QCOMPARE(app.Frames().size(), std::size_t{3});
        QVERIFY(app.Frame()->isVisible());

        // The second quit answers No to both questions, so the main window hides and every
        // document is gone.
        app.prompts.saveAnswers = {Answer::No, Answer::No};
        QVERIFY(app.Frame()->RouteCommand(ID_APP_EXIT));
        AppSession::Settle();
        QVERIFY(!app.Frame()->isVisible());
        QVERIFY(theApp->DocTemplate().Documents().empty());
    }

    // A file that cannot be read is reported with the reader's reason; nothing else changes.
    void openingADamagedFileChangesNothing() {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("damaged.tfl"));
        // Only the first 40 bytes of a valid circuit are kept, so the reader must fail.
        CopyFile(SourcePath("tests/data/circuit/example.tfl"), damaged, 40);
        AppSession app;
        CChildFrame* active = app.Frame()->GetActiveFrame();
        app.prompts.openNames = {damaged};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_OPEN));
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages[0].contains(QStringLiteral("damaged.tfl")));
        QVERIFY(!app.prompts.messages[0].section(u'\n', 1).trimmed().isEmpty());
        QCOMPARE(app.Frames().size(), std::size_t{1});
        // The same frame stays active and no document is added.
        QCOMPARE(app.Frame()->GetActiveFrame(), active);
        QCOMPARE(theApp->DocTemplate().Documents().size(), std::size_t{1});
        QVERIFY(theApp->RecentFiles().Files().isEmpty());
        // The new circuit is Trafilane2, so the failed open took no untitled number.
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW));
        QCOMPARE(Title(app.Frame()->GetActiveFrame()), QStringLiteral("Trafilane2"));
    }

    void openingAnOpenFileShowsIt() {
        const QString path = SourcePath("examples/crossroad.tfl");
        // The session starts with this file open.
        AppSession app({path});
        CChildFrame* first = app.Frame()->GetActiveFrame();
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW));
        app.prompts.openNames = {path};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_OPEN));
        QCOMPARE(theApp->DocTemplate().Documents().size(), std::size_t{2});
        // Opening a file that is already open adds no document (crossroad plus the new one make
        // two) and activates its first window.
        QCOMPARE(app.Frame()->GetActiveFrame(), first);
    }

    // Four entries, newest first, kept from one run to the next; a menu entry opens its file.
    void recentFiles() {
        QTemporaryDir dir;
        QStringList paths;
        // Five copies are opened and only the last four are kept, newest first: e, d, c, b.
        for (const char* name : {"a.tfl", "b.tfl", "c.tfl", "d.tfl", "e.tfl"}) {
            paths << dir.filePath(QString::fromLatin1(name));
            CopyFile(SourcePath("examples/crossroad.tfl"), paths.last());
        }
        {
            AppSession app(paths);
            QCOMPARE(theApp->RecentFiles().Files(),
                     (QStringList{paths[4], paths[3], paths[2], paths[1]}));
            app.Frame()->UpdateCommandUI();
            // An entry reads "&1 " followed by the file name.
            QCOMPARE(app.Frame()->Action(ID_FILE_MRU_FILE1)->text(), QStringLiteral("&1 e.tfl"));
            QVERIFY(app.Frame()->Action(ID_FILE_MRU_FILE4)->isVisible());
        }
        // A new session with the same settings store reads the list back, showing it outlives the
        // run that wrote it.
        AppSession app;
        QCOMPARE(theApp->RecentFiles().Files().size(), 4);
        // Entry 3 of e, d, c, b is c.tfl; opening it moves it to the front, giving c, e, d, b.
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_MRU_FILE3));
        QCOMPARE(Title(app.Frame()->GetActiveFrame()), QStringLiteral("c.tfl"));
        QCOMPARE(theApp->RecentFiles().Files().first(), paths[2]);

        // A recent file that fails to open leaves the list.
        QVERIFY(QFile::remove(paths[4]));
        // Entry 2 is now e.tfl, just deleted: the open fails with one message, and the entry is
        // dropped, leaving c, d, b.
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_MRU_FILE2));
        QCOMPARE(app.prompts.messages.size(), 1);
        QCOMPARE(theApp->RecentFiles().Files(), (QStringList{paths[2], paths[3], paths[1]}));
    }

    void droppedFilesAreOpened() {
        AppSession app;
        CMainFrame* frame = app.Frame();
        QVERIFY(frame->acceptDrops());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(SourcePath("examples/crossroad.tfl")),
                      QUrl::fromLocalFile(SourcePath("examples/t-junctions.tfl"))});
        // Straight to the frame: a drag that no mouse started would not pass the application.
        // Without an accepted drag-enter the platform never delivers the drop.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        // Qt constructs events already accepted, so the flag is cleared first; only the frame's
        // handler can set it again.
        enter.ignore();
        // QWidget::event is protected, while QObject::event is public and still reaches the
        // frame's override.
        static_cast<QObject*>(frame)->event(&enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        // Text without a file is refused at the door.
        QMimeData text;
        text.setText(QStringLiteral("crossroad.tfl"));
        QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, {});
        refused.ignore();
        static_cast<QObject*>(frame)->event(&refused);
        QVERIFY(!refused.isAccepted());

        // Both dropped files open, making three frames, and the last one dropped becomes active.
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        static_cast<QObject*>(frame)->event(&drop);
        QCOMPARE(app.Frames().size(), std::size_t{3});
        QCOMPARE(Title(app.Frame()->GetActiveFrame()), QStringLiteral("t-junctions.tfl"));
    }

    // The grid size command offers the nodes' extent as the minimum and always reallocates.
    void gridSizeCommand() {
        AppSession app;
        app.Doc()->AddNode(MakeNode(Crossroad, 5, 7));
        // Clearing the flag lets the IsModified check below show that the grid command itself
        // marked the document.
        app.Doc()->SetModifiedFlag(false);
        app.prompts.gridAnswer = GridSizeRequest{20, 20, 0, 0};
        QVERIFY(app.Frame()->RouteCommand(ID_GRID_SIZE));
        QCOMPARE(app.prompts.gridRequests.size(), std::size_t{1});
        // The node's footprint right and bottom must be what the dialog offers as minimum width
        // and height.
        const Rect extent = app.Doc()->m_nodes.front()->GetFootprint(true);
        QCOMPARE(app.prompts.gridRequests[0].minWidth, extent.right);
        QCOMPARE(app.prompts.gridRequests[0].minHeight, extent.bottom);
        QCOMPARE(app.prompts.gridRequests[0].width, 20);
        QVERIFY(app.Doc()->IsModified());

        app.prompts.gridAnswer = GridSizeRequest{31, 25, 0, 0};
        QVERIFY(app.Frame()->RouteCommand(ID_GRID_SIZE));
        QCOMPARE(app.Doc()->m_width, 31);
        // The view is resized to match: pixel width is cells times cell size, here 31 times
        // m_cellSize.
        QCOMPARE(app.View()->m_pixelWidth, 31 * app.View()->m_cellSize);
    }

    void aboutBox() {
        AppSession app;
        QVERIFY(app.Frame()->RouteCommand(ID_APP_ABOUT));
        // aboutShown counts how many times the about box was requested.
        QCOMPARE(app.prompts.aboutShown, 1);
    }
};

// Built before main runs, this object adds the test class to AppTestFactories.
static RegisterAppTest<DocLifecycleTest> s_register;
#include "DocLifecycleTest.moc"
