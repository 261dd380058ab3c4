// The time controls in the editor: a run stepped, advanced and copied as a command line is the
// headless run of that command line, byte for byte; run until with its progress dialog on the
// event loop; the seed dialog's refusals.
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "view/TimeControlDlgs.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A missing log gives "(unreadable)", which holds no "\r\n", so the line count below fails
    // instead of comparing two empty logs.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// As a user does: the command, then whatever the event loop has to do until the tick is in.
bool Command(AppSession& app, int id) {
    const bool routed = app.Frame()->RouteCommand(id);
    // Waits up to 20 s for the tick started by the command to finish; the wait happens even when
    // the command was not routed, and the result is false if either part fails.
    return QTest::qWaitFor([&app] { return !app.View()->Sim().TickInFlight(); }, 20000) && routed;
}

} // namespace

class TimeControlTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void editorRunIsTheHeadlessRunOfItsCommandLine() {
        const QString circuit = SourcePath("examples/city.tfl");
        AppSession app({circuit});
        QVERIFY(app.started);
        CGraphView* view = app.View();
        QVERIFY(view != nullptr);
        QTemporaryDir dir;
        const QString editorLog = dir.filePath(QStringLiteral("éditeur.csv"));
        CSimController& sim = view->Sim();
        // A fixed seed makes the copied command line draw the same random values as this run.
        sim.SetFixedSeed(3141592653u);
        QVERIFY(sim.OpenLog(QFile::encodeName(editorLog).toStdString()));
        sim.m_stepsPerTick = 5;

        // 5 steps per tick: obstacles go in before the ticks at times 15 and 35, matching
        // "--obstacles-at 15:1,35:1"; at tick 9 the run goes back from 50 to 40 and on to 50
        // again, so 12 net ticks end at 60.
        for (int tick = 0; tick < 12; ++tick) {
            if (tick == 3 || tick == 7)
                QVERIFY(Command(app, ID_SIM_ADD_OBSTACLE));
            QVERIFY(Command(app, ID_SIM_STEP));
            if (tick == 9) { // a look back, then on again
                QVERIFY(Command(app, ID_SIM_STEP_BACK));
                QVERIFY(Command(app, ID_SIM_STEP_BACK));
                QVERIFY(Command(app, ID_SIM_STEP));
                QVERIFY(Command(app, ID_SIM_STEP));
            }
        }
        QCOMPARE(sim.Traffic().stats.time, std::int64_t{60});
        // Run until goes on through the event loop, so the test waits for its end; it finishes
        // paused at 400, still running with its timer off.
        view->RunUntil(400);
        QVERIFY(QTest::qWaitFor([&sim] { return !sim.RunUntilActive(); }, 60000));
        QCOMPARE(sim.CurrentTime(), std::int64_t{400});
        QVERIFY(sim.m_running);
        QVERIFY(!sim.m_timerActive);

        // The seed is in the Simulation menu and the window's caption.
        app.Frame()->UpdateCommandUI();
        QCOMPARE(app.Frame()->Action(ID_SIM_SEED_INFO)->text(), QStringLiteral("Graine : 3141592653"));
        QVERIFY(!app.Frame()->Action(ID_SIM_SEED_INFO)->isEnabled());
        QVERIFY(app.Frames().front()->windowTitle().contains(QStringLiteral("graine 3141592653")));

        // Cleared first so that text left on the clipboard cannot pass for the copied command.
        QGuiApplication::clipboard()->clear();
        QVERIFY(app.Frame()->RouteCommand(ID_SIM_COPY_COMMAND));
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.startsWith(QStringLiteral("trafilane-sim run ")), qPrintable(command));
        QVERIFY2(command.contains(QStringLiteral(" --steps 400 --period 5 --seed 3141592653 "
                                                 "--obstacles-at 15:1,35:1")),
                 qPrintable(command));

        const QString headlessLog = dir.filePath(QStringLiteral("headless.csv"));
        QProcess shell;
        // The simulator's path and the log path go in as $0 and $1, so paths with blanks or
        // accents need no quoting inside the command; the program name of the copied command is
        // replaced by "$0".
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QStringLiteral("\"$0\" ") +
                                               command.mid(QStringLiteral("trafilane-sim ").size()) +
                                               QStringLiteral(" --log \"$1\" --no-progress"),
                     QStringLiteral(TRAFILANE_SIM_BINARY), headlessLog});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitCode(), 0);
        sim.CloseLog();
        const QByteArray expected = ReadAll(headlessLog);
        // The headless log is expected to hold exactly 80 CRLF-ended lines before the editor's log
        // is compared with it byte for byte.
        QCOMPARE(expected.count("\r\n"), 80);
        QCOMPARE(ReadAll(editorLog), expected);
    }

    // The progress dialog shows the way and stops the run; the window's events go on meanwhile.
    void runUntilLeavesTheEventLoopFreeAndCanBeStopped() {
        // A large circuit with a far end so that run until is still going when the checks below
        // run.
        AppSession app({QStringLiteral(TRAFILANE_EXAMPLES_BUILD_DIR "/large-city.tfl")});
        QVERIFY(app.started);
        CGraphView* view = app.View();
        CSimController& sim = view->Sim();
        sim.m_stepsPerTick = 3;
        view->RunUntil(1000000);
        QVERIFY(sim.RunUntilActive());
        QProgressDialog* progress = view->RunUntilDialog();
        QVERIFY(progress != nullptr);
        int timerTicks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&timerTicks] { ++timerTicks; });
        timer.start(10);
        // A separate 10 ms timer must fire at least 5 times while the progress value moves, which
        // shows the event loop keeps serving other events during the run.
        QVERIFY(QTest::qWaitFor([&] { return timerTicks >= 5 && progress->value() > 0; }, 60000));
        QVERIFY(sim.RunUntilActive());
        QVERIFY(progress->labelText().contains(QStringLiteral("pas par seconde")));
        QPushButton* stop = progress->findChild<QPushButton*>();
        QVERIFY(stop != nullptr);
        QCOMPARE(stop->text(), QStringLiteral("Arrêter"));
        // Stop ends run until only: the simulation stays running, paused with its timer off, and
        // the dialog is gone.
        stop->click();
        QVERIFY(QTest::qWaitFor([&sim] { return !sim.RunUntilActive(); }, 20000));
        QVERIFY(view->RunUntilDialog() == nullptr);
        QVERIFY(sim.m_running);
        QVERIFY(!sim.m_timerActive);
        const std::int64_t stoppedAt = sim.CurrentTime();
        QVERIFY(stoppedAt > 0 && stoppedAt < 1000000);
        // Paused, it stays where it is.
        QTest::qWait(50);
        QCOMPARE(sim.CurrentTime(), stoppedAt);
    }

    void seedDialogRefusesWhatIsNotASeed_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("said"); // part of the refusal, or the seed kept
        // Blank input, signs, commas and exponents are refused, as is anything above 4294967295;
        // 0, 4294967295 and blanks around the digits are accepted.
        QTest::newRow("empty") << "" << false << "vide";
        QTest::newRow("blanks") << "   " << false << "vide";
        QTest::newRow("word") << "douze" << false << "n'est pas un entier";
        QTest::newRow("negative") << "-1" << false << "n'est pas un entier";
        QTest::newRow("plus sign") << "+5" << false << "n'est pas un entier";
        QTest::newRow("fraction") << "1,5" << false << "n'est pas un entier";
        QTest::newRow("exponent") << "1e3" << false << "n'est pas un entier";
        QTest::newRow("2^32") << "4294967296" << false << "dépasse 4294967295";
        QTest::newRow("far too big") << "99999999999999999999" << false << "dépasse";
        QTest::newRow("zero") << "0" << true << "0";
        QTest::newRow("largest") << "4294967295" << true << "4294967295";
        QTest::newRow("blanks around") << " 17 " << true << "17";
    }

    void seedDialogRefusesWhatIsNotASeed() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, said);
        CSeedDlg dialog(std::nullopt, 5u);
        dialog.show();
        // A fixed seed is chosen so that accept validates the typed text.
        dialog.m_fixed->setChecked(true);
        dialog.m_edit->setText(typed);
        dialog.accept();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        if (accepted) {
            QCOMPARE(dialog.Seed(), std::optional<std::uint32_t>(said.toUInt()));
            return;
        }
        // A refused accept keeps the dialog open with its error shown.
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.m_error->isVisible());
        QVERIFY2(dialog.m_error->text().contains(said), qPrintable(dialog.m_error->text()));
        // Back to a new seed at every start: accepted whatever the field holds.
        dialog.m_newEachRun->setChecked(true);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.Seed().has_value());
    }
};

static RegisterAppTest<TimeControlTest> registerTimeControlTest;

#include "TimeControlTest.moc"
