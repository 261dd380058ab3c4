// The picture export: the file holds what the window shows, band by band, and a refused or failed
// export leaves no file behind.
#include "support/CityBuilder.h"
#include "view/HeatmapOverlay.h"
#include "view/PngExport.h"
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QImage ReadPng(const QString& path) {
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

// A small city; for editing, a dangling road end (an error frame) and a selected node.
std::unique_ptr<CDoc> MakeCircuit(bool editing = true) {
    std::unique_ptr<CDoc> doc = SmallCity(2, 2, 2);
    if (!editing)
        return doc;
    CNode end;
    end.SetType(RoadEnd);
    end.m_x = 1;
    end.m_y = 1;
    end.m_orientation = Right;
    if (doc->AddNode(end) == nullptr)
        return nullptr;
    doc->SelectNode(doc->m_nodes.front().get(), false);
    return doc;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT
private slots:
    // The exported part equals the window's own pixels: at several zooms, scrolled, editing or
    // running, whole picture or the visible part.
    void exportMatchesTheWindow_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<bool>("running");
        QTest::newRow("editing, 16, whole picture in sight") << 16 << QPoint(0, 0) << false;
        QTest::newRow("editing, 32, scrolled") << 32 << QPoint(37, 21) << false;
        QTest::newRow("editing, 60, scrolled") << 60 << QPoint(125, 70) << false;
        QTest::newRow("running, 20") << 20 << QPoint(0, 0) << true;
        QTest::newRow("running, 44, scrolled") << 44 << QPoint(51, 33) << true;
    }
    void exportMatchesTheWindow() {
        QFETCH(int, cellSize);
        QFETCH(QPoint, scroll);
        QFETCH(bool, running);
        std::unique_ptr<CDoc> doc = MakeCircuit(!running);
        QVERIFY(doc);
        QCOMPARE(doc->m_errors.empty(), running);
        ShownView onScreen(doc.get(), QSize(420, 330), 3);
        QVERIFY(onScreen.Ready());
        CGraphView& view = onScreen.view;
        view.SetCellSize(cellSize);
        if (running) {
            QVERIFY(view.OnCommand(ID_SIM_RUN));
            view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
            for (int i = 0; i < 30; ++i)
                view.Sim().OnTimer(1);
            QVERIFY(view.Sim().m_sim.CarCount() > 3);
        }
        view.horizontalScrollBar()->setValue(scroll.x());
        view.verticalScrollBar()->setValue(scroll.y());
        QCOMPARE(view.ScrollPosition(), (Point{scroll.x(), scroll.y()}));

        const QImage window = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect visible = view.VisiblePicture();
        QVERIFY(!visible.isEmpty());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part.png"));
        QString error;
        QVERIFY2(ExportPicture(view, visible, path, error), qPrintable(error));
        const QImage exported = ReadPng(path);
        QCOMPARE(exported.size(), visible.size());
        QCOMPARE(exported, window.copy(visible.translated(-scroll.x(), -scroll.y())));

        if (scroll == QPoint(0, 0)) {
            // The whole picture is in sight: its export is the same.
            QCOMPARE(visible, QRect(0, 0, view.m_pixelWidth, view.m_pixelHeight));
        }
    }

    // With the heatmap the window's copy of the run holds the values of the units in and around
    // the window only. Units scrolled into sight after the tick show their own tint, and the
    // export, of any part, shows what the window shows there.
    void heatmapBeyondTheWindowsCopy_data() {
        QTest::addColumn<int>("measure");
        QTest::newRow("occupancy") << int(HeatmapMeasure::Occupancy);
        QTest::newRow("passages") << int(HeatmapMeasure::Passages);
    }
    void heatmapBeyondTheWindowsCopy() {
        QFETCH(int, measure);
        const std::unique_ptr<CDoc> doc = SmallCity(12, 12, 2);
        ShownView onScreen(doc.get(), QSize(420, 330), 3);
        QVERIFY(onScreen.Ready());
        CGraphView& view = onScreen.view;
        view.SetCellSize(32);
        view.SetHeatmap(static_cast<HeatmapMeasure>(measure));
        QVERIFY(view.OnCommand(ID_SIM_RUN));
        view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
        for (int i = 0; i < 40; ++i)
            view.Sim().OnTimer(1);
        const QImage topLeft = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect topLeftPart = view.VisiblePicture();

        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        const QRect farPart = view.VisiblePicture();
        const int u = view.m_unitSize;
        QVERIFY(!view.Sim().Traffic().counter.Covers(farPart.left() / u, farPart.top() / u, farPart.right() / u,
                                                     farPart.bottom() / u));
        const QImage far = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("whole.png"));
        QString error;
        QVERIFY2(ExportPicture(view, QRect(0, 0, view.m_pixelWidth, view.m_pixelHeight), path, error),
                 qPrintable(error));
        const QImage exported = ReadPng(path);
        // The legend, in the window's bottom-right corner, is not part of the picture.
        for (const auto& [window, part] : {std::pair{topLeft, topLeftPart}, std::pair{far, farPart}}) {
            const QRect compared(0, 0, part.width(), part.height() - 100);
            QCOMPARE(exported.copy(compared.translated(part.topLeft())), window.copy(compared));
        }
    }

    // A picture taller than one band: the bands join without a seam, also where lights and cars
    // straddle their edges. The window is scrolled over the whole picture and each of its
    // pictures compared with the file.
    void bandsJoin_data() {
        QTest::addColumn<bool>("running");
        QTest::newRow("editing") << false;
        QTest::newRow("running") << true;
    }
    void bandsJoin() {
        QFETCH(bool, running);
        std::unique_ptr<CDoc> doc = MakeCircuit(!running);
        QVERIFY(doc);
        if (!running)
            doc->ResizeGrid(12, 22);
        ShownView onScreen(doc.get(), QSize(400, 300), 3);
        QVERIFY(onScreen.Ready());
        CGraphView& view = onScreen.view;
        view.SetCellSize(60);
        QVERIFY(view.m_pixelHeight > 512);
        if (running) {
            QVERIFY(view.OnCommand(ID_SIM_RUN));
            view.Sim().SetTimerInterval(3600 * 1000); // ticks by hand
            for (int i = 0; i < 40; ++i)
                view.Sim().OnTimer(1);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tall.png"));
        QString error;
        const QRect whole(0, 0, view.m_pixelWidth, view.m_pixelHeight);
        std::vector<int> progress;
        QVERIFY2(ExportPicture(view, whole, path, error, [&](int done, int) {
                     progress.push_back(done);
                     return true;
                 }),
                 qPrintable(error));
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.back(), whole.height());
        const QImage png = ReadPng(path);
        QCOMPARE(png.size(), whole.size());
        const QSize client = view.viewport()->size();
        for (int y = 0; y < whole.height(); y += client.height() - 7) {
            for (int x = 0; x < whole.width(); x += client.width() - 5) {
                view.horizontalScrollBar()->setValue(x);
                view.verticalScrollBar()->setValue(y);
                const QImage window = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                const Point s = view.ScrollPosition();
                const QRect visible = view.VisiblePicture();
                QCOMPARE(png.copy(visible), window.copy(visible.translated(-s.x, -s.y)));
            }
        }
    }

    void sizeLimit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("largest") << QSize(32767, 32767) << false;
        QTest::newRow("one too wide") << QSize(32768, 10) << true;
        QTest::newRow("one too tall") << QSize(10, 32768) << true;
    }
    void sizeLimit() {
        QFETCH(QSize, size);
        QFETCH(bool, refused);
        const QString problem = ExportSizeProblem(size);
        QCOMPARE(!problem.isEmpty(), refused);
        if (refused) {
            QVERIFY(problem.contains(QStringLiteral("zoom plus petit")));
            QVERIFY(problem.contains(QStringLiteral("partie visible")));
        }
    }

    // Refused, failed or cancelled: an existing file keeps its bytes and no other file appears.
    void failuresLeaveFilesAlone() {
        ViewFixture f(600, 10);
        f.view->SetCellSize(60);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.png"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("previous picture");
        }
        QString error;
        // 600 cells of 60 pixels: 36,000 pixels wide.
        QVERIFY(!ExportPicture(*f.view, QRect(0, 0, f.view->m_pixelWidth, f.view->m_pixelHeight), path, error));
        QVERIFY(error.contains(QStringLiteral("36000")));
        QCOMPARE(ReadAll(path), QByteArray("previous picture"));

        f.view->SetCellSize(16);
        QVERIFY(!ExportPicture(*f.view, QRect(0, 0, 4000, 160), path, error, [](int, int) { return false; }));
        QCOMPARE(ReadAll(path), QByteArray("previous picture"));

        const QString nowhere = dir.filePath(QStringLiteral("missing/folder/x.png"));
        QVERIFY(!ExportPicture(*f.view, QRect(0, 0, 100, 100), nowhere, error));
        QVERIFY2(error.startsWith(QStringLiteral("Impossible d'écrire l'image")), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("old.png")});
    }
};

static RegisterViewTest<ExportTest> g_registerExportTest;
#include "ExportTest.moc"
