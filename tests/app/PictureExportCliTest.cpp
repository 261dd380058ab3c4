// `trafilane --export-png`: the picture of a newly opened window without any display, and the
// refusals with exit code 2.
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"

#include <QDir>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

// The program with no display and no platform chosen: it must choose the offscreen one itself.
Run Export(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TRAFILANE_APP_BINARY), args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// A circuit saved for the test: "@errors", two elements with open sides on a 9 x 7 grid;
// "@large", an empty grid of 998 x 10 cells. Other names are files of the sources.
QString CircuitPath(const QString& name, const QTemporaryDir& dir) {
    if (!name.startsWith(u'@'))
        return SourcePath(name.toUtf8().constData());
    CDoc doc;
    if (name == QStringLiteral("@errors")) {
        doc.ResizeGrid(9, 7);
        doc.AddNode(MakeNode(RoadEnd, 2, 2, Right));
        doc.AddNode(MakeNode(TJunction, 5, 3, 1));
        doc.SelectNode(doc.m_nodes.front().get(), false);
    } else {
        doc.ResizeGrid(998, 10);
    }
    const QString path = dir.filePath(name.mid(1) + QStringLiteral(".tfl"));
    std::string error;
    return doc.OnSaveDocument(path.toStdString(), error) ? path : QString();
}

} // namespace

class PictureExportCliTest : public QObject {
    Q_OBJECT
private slots:
    // The file equals what a new window onto the circuit shows at that zoom, grid dots and error
    // frames included.
    void writesTheWindowsPicture_data() {
        QTest::addColumn<QString>("circuit");
        QTest::addColumn<int>("cellSize"); // 0: not given
        QTest::newRow("city, starting zoom") << "examples/city.tfl" << 0;
        QTest::newRow("city, 16") << "examples/city.tfl" << 16;
        QTest::newRow("with errors, 60") << "@errors" << 60;
    }
    void writesTheWindowsPicture() {
        QFETCH(QString, circuit);
        QFETCH(int, cellSize);
        QTemporaryDir dir;
        const QString source = CircuitPath(circuit, dir);
        QVERIFY(!source.isEmpty());
        const QString out = dir.filePath(QStringLiteral("out.png"));
        QStringList args{QStringLiteral("--export-png"), out, source};
        if (cellSize != 0)
            args << QStringLiteral("--cell-size") << QString::number(cellSize);
        const Run run = Export(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QImage exported = QImage(out).convertToFormat(QImage::Format_RGB32);

        CDoc doc;
        std::string error;
        QVERIFY(doc.OnOpenDocument(source.toStdString(), error));
        CMtRandom random(1);
        CEditTools tools;
        CGraphView view(&doc, tools, random);
        view.resize(500, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (cellSize != 0)
            view.SetCellSize(cellSize);
        QCOMPARE(exported.size(), QSize(view.m_pixelWidth, view.m_pixelHeight));
        // The window scrolled over the whole picture, each of its pictures against the file.
        const QSize client = view.viewport()->size();
        for (int y = 0; y < view.m_pixelHeight; y += client.height()) {
            for (int x = 0; x < view.m_pixelWidth; x += client.width()) {
                view.horizontalScrollBar()->setValue(x);
                view.verticalScrollBar()->setValue(y);
                const QImage window = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const Point s = view.ScrollPosition();
                const QRect visible = view.VisiblePicture();
                QCOMPARE(exported.copy(visible), window.copy(visible.translated(-s.x, -s.y)));
            }
        }
    }

    // A file that cannot be written: exit code 1, the reason, nothing left behind.
    void unwritableFile() {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("missing/out.png"));
        const Run run = Export({QStringLiteral("--export-png"), out, SourcePath("examples/city.tfl")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("Impossible d'écrire l'image")), qPrintable(run.errors));
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString city = SourcePath("examples/city.tfl");
        QTest::newRow("cell size between two zooms") << QStringList{"--cell-size", "18", city} << "taille de cellule";
        QTest::newRow("cell size too large") << QStringList{"--cell-size", "64", city} << "taille de cellule";
        QTest::newRow("cell size too small") << QStringList{"--cell-size", "12", city} << "taille de cellule";
        QTest::newRow("cell size not a number") << QStringList{"--cell-size", "grand", city} << "taille de cellule";
        QTest::newRow("no circuit") << QStringList{} << "Usage";
        QTest::newRow("two circuits") << QStringList{city, city} << "un seul circuit";
        QTest::newRow("unknown option") << QStringList{"--zoom", "3", city} << "option invalide";
        QTest::newRow("missing circuit file") << QStringList{SourcePath("examples/none.tfl")} << "impossible de lire le circuit";
        QTest::newRow("not a circuit") << QStringList{SourcePath("README.md")} << "impossible de lire le circuit";
        // In English, the program's words and the system's reason both.
        QTest::newRow("english: missing circuit file")
            << QStringList{"--lang", "en", SourcePath("examples/none.tfl")}
            << "cannot read the circuit \"" + SourcePath("examples/none.tfl") + "\": no such file or folder";
        QTest::newRow("english: unknown option") << QStringList{"--lang=en", "--zoom", "3", city} << "invalid or incomplete option";
        // 998 cells of 60 pixels would be 59,880 pixels wide.
        QTest::newRow("picture too large") << QStringList{"--cell-size", "60", "@large"} << "zoom plus petit";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        if (const qsizetype i = args.indexOf(QStringLiteral("@large")); i >= 0)
            args.replace(i, CircuitPath(args[i], dir));
        const QString out = dir.filePath(QStringLiteral("out.png"));
        const Run run = Export(QStringList{QStringLiteral("--export-png"), out} + args);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(!QFile::exists(out));
    }
};

static RegisterAppTest<PictureExportCliTest> g_registerPictureExportCliTest;
#include "PictureExportCliTest.moc"
