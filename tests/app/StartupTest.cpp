/*
 * Checks what the program does at start: node defaults read from the DefaultNode setting and never
 * written back, the single maximised new circuit, the files named on the command line, and the
 * refusal of an unreadable circuit before any window shows. Settings are written with WriteSetting
 * before AppSession starts the program, because the defaults are read during start. StoredProps is
 * the decoded form of the one blob that is used, and BuiltInDefaultProps is expected whenever the
 * stored value is refused.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/PropDlg.h"

#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QtEndian>

namespace {

// Packs each value as four little-endian bytes, so ten values make the 40-byte blob the start-up
// reader accepts.
QByteArray LittleEndianInts(std::initializer_list<std::int32_t> values) {
    QByteArray bytes;
    for (std::int32_t v : values) {
        char le[4];
        qToLittleEndian(v, le);
        bytes.append(le, 4);
    }
    return bytes;
}

// The same ten values as the 40-byte row below, as NodeProps; storedDefaults expects these exactly
// when the blob is used.
const NodeProps StoredProps = NodeProps::FromArray({7, 20, 5, 6, 3, 1, 2, 3, 4, 0});

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void storedDefaults_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("used");
        // Only exactly 40 bytes are used: 36 bytes (nine values), 44 bytes (eleven values) and a
        // string all fall back to the built-in defaults.
        const QByteArray forty = LittleEndianInts({7, 20, 5, 6, 3, 1, 2, 3, 4, 0});
        QTest::newRow("none") << QVariant() << false;
        QTest::newRow("40 bytes") << QVariant(forty) << true;
        QTest::newRow("36 bytes") << QVariant(forty.left(36)) << false;
        QTest::newRow("44 bytes") << QVariant(forty + LittleEndianInts({9})) << false;
        QTest::newRow("a string") << QVariant(QStringLiteral("7,20,5")) << false;
    }

    // The defaults reach the Properties window and the nodes of the first window.
    void storedDefaults() {
        QFETCH(QVariant, stored);
        QFETCH(bool, used);
        // The "none" row writes nothing, so the setting stays absent after ClearSettings.
        if (stored.isValid())
            WriteSetting(QStringLiteral("DefaultNode"), stored);
        AppSession app;
        QVERIFY(app.started);
        const NodeProps expected = used ? StoredProps : BuiltInDefaultProps;
        QCOMPARE(theApp->m_defaultProps, expected);
        QCOMPARE(app.View()->Preview().m_props, expected);
        // The first edit field of the Properties window is expected to show the speed limit of the
        // defaults in force.
        QCOMPARE(g_propDlg->Edit(0)->text(), QString::number(expected.speedLimit));
        QCOMPARE(g_propDlg->windowTitle(), QStringLiteral("Propriétés par défaut"));
    }

    // Values are taken as they stand, however unreasonable.
    void storedDefaultsAreNotRangeChecked() {
        // 500 and -3 land in speedLimit and newCarProbability, the first two values, and 7 lands
        // in statistics, the tenth.
        WriteSetting(QStringLiteral("DefaultNode"),
                     LittleEndianInts({500, -3, 0, 0, 0, 0, 0, 0, 0, 7}));
        AppSession app;
        QCOMPARE(theApp->m_defaultProps.speedLimit, 500);
        QCOMPARE(theApp->m_defaultProps.newCarProbability, -3);
        QCOMPARE(theApp->m_defaultProps.statistics, 7);
    }

    // Defaults changed during a run last only until its end.
    void defaultNodeIsNeverWritten() {
        {
            AppSession app;
            // The defaults are changed in memory only; the session ends with the closing brace,
            // and the setting must still be absent afterwards.
            theApp->m_defaultProps.speedLimit = 42;
            app.Frame()->close();
        }
        QVERIFY(!ReadSetting(QStringLiteral("DefaultNode")).isValid());
        AppSession again;
        QCOMPARE(theApp->m_defaultProps, BuiltInDefaultProps);
    }

    void startsWithOneMaximisedNewCircuit() {
        AppSession app;
        QCOMPARE(app.Frames().size(), std::size_t{1});
        CChildFrame* frame = app.Frames().front();
        QVERIFY(frame->isMaximized());
        // "[*]" is Qt's placeholder for the modified mark in a window title; new circuits are
        // numbered from 1, so the next one is Trafilane2.
        QCOMPARE(frame->windowTitle(), QStringLiteral("Trafilane1[*]"));
        QVERIFY(!app.Doc()->IsModified());
        QCOMPARE(app.Doc()->m_width, 20);
        QVERIFY(app.Doc()->m_nodes.empty());
        QVERIFY(app.Frame()->IsCircuitMenuShown());

        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW));
        QCOMPARE(app.Frames().size(), std::size_t{2});
        QCOMPARE(app.Frame()->GetActiveFrame()->windowTitle(), QStringLiteral("Trafilane2[*]"));
        QVERIFY(app.Frame()->GetActiveFrame()->isMaximized());
    }

    void opensTheFilesOfTheCommandLine() {
        const QString city = SourcePath("examples/city.tfl");
        const QString crossroad = SourcePath("examples/crossroad.tfl");
        AppSession app({city, crossroad});
        QVERIFY(app.started);
        QCOMPARE(app.Frames().size(), std::size_t{2});
        QCOMPARE(app.Frame()->GetActiveFrame()->windowTitle(), QStringLiteral("crossroad.tfl[*]"));
        QVERIFY(!app.Doc()->m_nodes.empty());
        QVERIFY(!app.Doc()->IsModified());
        // The file opened last heads the recent list, stored as an absolute path.
        QCOMPARE(theApp->RecentFiles().Files().first(), QFileInfo(crossroad).absoluteFilePath());
    }

    // A circuit that cannot be read is reported, naming what is wrong, and the program ends.
    void unreadableFileOnTheCommandLineEndsStartUp() {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("damaged.tfl"));
        QFile source(SourcePath("tests/data/circuit/example.tfl"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeps only the first 30 bytes of a valid circuit, giving a truncated file the reader has
        // to refuse.
        out.write(source.readAll().left(30));
        out.close();

        AppSession app({damaged});
        QVERIFY(!app.started);
        QCOMPARE(app.prompts.messages.size(), 1);
        QVERIFY(app.prompts.messages[0].contains(QStringLiteral("damaged.tfl")));
        // The reader's own words follow the file name.
        QVERIFY(app.prompts.messages[0].split(u'\n').size() >= 2);
        // The last line of the message must hold the reader's own error text and not be left
        // blank.
        QVERIFY(!app.prompts.messages[0].split(u'\n').last().isEmpty());
        QVERIFY(theApp->MainFrame() == nullptr);
        QVERIFY(theApp->RecentFiles().Files().isEmpty() ||
                !theApp->RecentFiles().Files().contains(damaged));
    }

    // No window shows before the command line was carried out: the refusal of a damaged file
    // comes alone.
    void nothingShowsBeforeTheCommandLine() {
        QTemporaryDir dir;
        const QString damaged = dir.filePath(QStringLiteral("damaged.tfl"));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("not a circuit");
        out.close();
        CScriptedPrompts prompts;
        // Starts true so that the check also fails if no message is ever shown; the hook records
        // whether the main frame or the Properties window was visible at the moment the message
        // came.
        bool windowShown = true;
        prompts.onMessage = [&windowShown] {
            windowShown = (theApp->MainFrame() != nullptr && theApp->MainFrame()->isVisible()) ||
                          (g_propDlg != nullptr && g_propDlg->isVisible());
        };
        theApp->SetPrompts(&prompts);
        // InitInstance is called directly instead of through AppSession so that the hook sees the
        // moment of the refusal; ExitInstance and clearing the prompts come before any check, so a
        // failing check cannot leave the program pointing at these local prompts.
        const bool started = theApp->InitInstance({damaged});
        theApp->ExitInstance();
        theApp->SetPrompts(nullptr);
        QVERIFY(!started);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(!windowShown);
    }
};

static RegisterAppTest<StartupTest> s_register;
#include "StartupTest.moc"
