// Copies of modified circuits, kept against a crash and offered at the next start.
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/RecoveryFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every copy under the recovery folder, whoever wrote it.
QStringList CopiesOnDisk() {
    QStringList copies;
    QDirIterator it(CRecoveryFiles::Root(), {QStringLiteral("*.tfl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        copies.append(it.next());
    return copies;
}

// A user's circuit in a folder of its own.
struct UserCircuit {
    UserCircuit() {
        path = dir.filePath(QStringLiteral("crossroad.tfl"));
        QVERIFY(QFile::copy(SourcePath("examples/crossroad.tfl"), path));
        original = Bytes(path);
    }
    QTemporaryDir dir;
    QString path;
    QByteArray original;
};

// Starts this test program as the program to kill on `circuit`, waits for its first copy, kills it.
void RunAndKill(const QString& circuit) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--session-to-kill"), TestSettingsFolder(), circuit});
    QVERIFY(child.waitForStarted());
    // The copy is whole once its description is written too (the circuit goes first).
    const auto copied = [] {
        const QStringList copies = CopiesOnDisk();
        return !copies.isEmpty() &&
               QFile::exists(copies.front().chopped(4) + QStringLiteral(".json"));
    };
    QTRY_VERIFY_WITH_TIMEOUT(copied(), 30000);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

} // namespace

int RunSessionToKill(const QString& settingsFolder, const QString& circuit) {
    (void)settingsFolder; // already in force
    CScriptedPrompts prompts;
    theApp->SetPrompts(&prompts);
    if (!theApp->InitInstance({circuit}))
        return 2;
    theApp->GetActiveDocument()->AddNode(MakeNode(RoadEnd, 15, 15, Right));
    theApp->Recovery()->SetInterval(50);
    return theApp->exec(); // until killed
}

class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        ClearSettings();
        QDir(CRecoveryFiles::Root()).removeRecursively();
    }

    // A killed program leaves a copy of its modified circuit, never touching the user's file;
    // the next start offers it: accepted, it opens modified under its own name, refused, it is
    // deleted. Either way the copy is gone afterwards.
    void offeredAfterAKill_data() {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restored") << true;
        QTest::newRow("refused") << false;
    }
    void offeredAfterAKill() {
        QFETCH(bool, restore);
        UserCircuit user;
        RunAndKill(user.path);
        QCOMPARE(Bytes(user.path), user.original);

        const std::size_t originalNodes = [&user] {
            CDoc doc;
            std::string error;
            return doc.OnOpenDocument(QFile::encodeName(user.path).toStdString(), error) ? doc.m_nodes.size() : 0;
        }();
        QVERIFY(originalNodes > 0);
        {
            AppSession app({}, {restore});
            QCOMPARE(app.prompts.restoreQuestions, QStringList{QStringLiteral("crossroad.tfl")});
            if (restore) {
                QCOMPARE(app.Frames().size(), std::size_t{2}); // the new circuit and the restored one
                CDoc* doc = app.Doc();
                QCOMPARE(QString::fromStdString(doc->GetTitle()), QStringLiteral("crossroad.tfl"));
                QCOMPARE(QFile::decodeName(doc->GetPathName().c_str()), user.path);
                QVERIFY(doc->IsModified());
                QVERIFY(app.Frame()->GetActiveFrame()->isWindowModified());
                QCOMPARE(doc->m_nodes.size(), originalNodes + 1);
                // Copied again at once, by this run, against a second crash.
                QCOMPARE(CopiesOnDisk().size(), 1);
                QVERIFY(CopiesOnDisk().front().startsWith(theApp->Recovery()->Folder()));
            } else {
                QCOMPARE(app.Frames().size(), std::size_t{1});
                QVERIFY(CopiesOnDisk().isEmpty());
            }
            QCOMPARE(Bytes(user.path), user.original);
        }
        // Offered once only.
        AppSession again;
        QVERIFY(again.prompts.restoreQuestions.isEmpty());
    }

    // A copy is made of modified circuits only, and goes when the circuit is saved, brought
    // back to its saved state or closed, and at a normal end.
    void copiesFollowTheModifiedCircuits() {
        UserCircuit user;
        AppSession app({user.path});
        CRecoveryFiles& recovery = *theApp->Recovery();
        recovery.WriteNow();
        QVERIFY(CopiesOnDisk().isEmpty());

        QVERIFY(app.Doc()->AddNode(MakeNode(RoadEnd, 15, 15, Right)));
        recovery.WriteNow();
        QCOMPARE(CopiesOnDisk().size(), 1);
        QCOMPARE(Bytes(user.path), user.original);

        QVERIFY(app.Frame()->RouteCommand(ID_FILE_SAVE));
        QVERIFY(CopiesOnDisk().isEmpty());

        QVERIFY(app.Doc()->AddNode(MakeNode(RoadEnd, 15, 13, Right)));
        recovery.WriteNow();
        QCOMPARE(CopiesOnDisk().size(), 1);
        QVERIFY(app.Frame()->RouteCommand(ID_EDIT_UNDO));
        recovery.WriteNow();
        QVERIFY(CopiesOnDisk().isEmpty());

        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW));
        app.Doc()->AddNode(MakeNode(RoadEnd, 3, 3, Right));
        recovery.WriteNow();
        QCOMPARE(CopiesOnDisk().size(), 1);
        app.prompts.saveAnswers = {IUserPrompts::SaveAnswer::No};
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_CLOSE));
        AppSession::Settle();
        QVERIFY(CopiesOnDisk().isEmpty());

        QVERIFY(app.Doc()->AddNode(MakeNode(RoadEnd, 13, 15, Right)));
        recovery.WriteNow();
        QCOMPARE(CopiesOnDisk().size(), 1);
        const QString folder = recovery.Folder();
        theApp->ExitInstance();
        QVERIFY(CopiesOnDisk().isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The copies of a program still running are not offered to another.
    void runningProgramKeepsItsCopies() {
        AppSession first;
        first.Doc()->AddNode(MakeNode(RoadEnd, 3, 3, Right));
        theApp->Recovery()->WriteNow();
        QCOMPARE(CRecoveryFiles::FindOrphans().size(), std::size_t{0});
        QCOMPARE(CopiesOnDisk().size(), 1);
    }
};

static RegisterAppTest<RecoveryTest> s_register;
#include "RecoveryTest.moc"
