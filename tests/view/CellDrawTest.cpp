// The editing picture: cells, colours by state, grid dots, error frames, margins.
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QTest>

namespace {

const QRgb White = Rgb(255, 255, 255);
const QRgb Dot = Rgb(192, 192, 192);

struct StateColours {
    QRgb fill, line, edge;
};
const StateColours Colours[] = {
    {Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(128, 128, 128)},
    {Rgb(255, 192, 192), Rgb(192, 0, 0), Rgb(255, 0, 0)},
    {Rgb(192, 192, 255), Rgb(0, 0, 192), Rgb(0, 0, 255)},
    {Rgb(64, 64, 255), Rgb(0, 0, 128), Rgb(0, 0, 192)},
};

} // namespace

class CellDrawTest : public QObject {
    Q_OBJECT
private slots:
    // A road end open Up at cell (2, 2): walls on three sides, a joint on the fourth, and the
    // cross-hatch in the line colour over the fill colour inside.
    void roadEndWallsJointAndHatch() {
        ViewFixture f;
        QVERIFY(f.Add(RoadEnd, 2, 2, Up));
        const QImage img = f.Grab();
        const StateColours& c = Colours[Unselected];
        // Left wall: 2 line pixels then 1 edge pixel inside; right and bottom mirrored.
        const QString wrong = PixelMismatches(img, {
            {64, 80, c.line},
            {65, 80, c.line},
            {66, 80, c.edge},
            {95, 80, c.line},
            {94, 80, c.line},
            {93, 80, c.edge},
            {80, 95, c.line},
            {80, 94, c.line},
            {80, 93, c.edge},
            // The open side: a 1-pixel joint.
            {80, 64, c.edge},
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        int fill = 0;
        int line = 0;
        for (int y = 68; y < 93; ++y) { // the error frame of the open side ends at y = 67
            for (int x = 67; x < 93; ++x) {
                const QRgb p = Px(img, x, y);
                QVERIFY2(p == c.fill || p == c.line, qPrintable(QString("pixel %1,%2: %3").arg(x).arg(y).arg(p, 6, 16)));
                (p == c.fill ? fill : line) += 1;
            }
        }
        QVERIFY(line > 100);
        QVERIFY(fill > line);
    }

    // A turn (walls Down and Left, joints Up and Right, post top-right) in the colours of each
    // state: placed nodes unselected and selected, the preview placeable and blocked.
    void turnColoursByState_data() {
        QTest::addColumn<int>("state");
        QTest::newRow("unselected") << int(Unselected);
        QTest::newRow("selected") << int(Selected);
        QTest::newRow("preview placeable") << int(PreviewPlaceable);
        QTest::newRow("preview blocked") << int(PreviewBlocked);
    }
    void turnColoursByState() {
        QFETCH(int, state);
        ViewFixture f;
        if (state == Unselected || state == Selected) {
            QVERIFY(f.Add(Turn, 2, 2, 0));
            f.doc.SetAllSelected(static_cast<NodeState>(state));
        } else {
            if (state == PreviewBlocked)
                QVERIFY(f.Add(StraightRoad, 2, 2, Right));
            f.Tool(ID_TOOL_TURN);
            f.Move(CellPoint(2, 2, 6, -6)); // top-right quarter: orientation 0
            QCOMPARE(f.view->Preview().m_state, static_cast<NodeState>(state));
        }
        const QImage img = f.Grab();
        const StateColours& c = Colours[state];
        const QString wrong = PixelMismatches(img, {
            {80, 80, c.fill},
            {64, 80, c.line}, // left wall
            {66, 80, c.edge},
            {80, 95, c.line}, // bottom wall
            {80, 93, c.edge},
            {80, 64, c.edge}, // joint up
            {80, 65, c.fill},
            {95, 80, c.edge}, // joint right
            {94, 80, c.fill},
            // The corner post: 2 x 2 in the line colour framed by the edge colour on its inner sides.
            {94, 64, c.line},
            {95, 65, c.line},
            {93, 64, c.edge},
            {93, 66, c.edge},
            {95, 66, c.edge},
            {90, 70, c.fill},
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // An error on the top side of cell (2, 3) is framed by (60, 92, 100, 100); the frame goes
    // with the error display.
    void errorFrame() {
        ViewFixture f;
        QVERIFY(f.Add(RoadEnd, 2, 3, Up));
        QCOMPARE(f.doc.m_errors.size(), std::size_t(1));
        const QRgb red = Rgb(255, 0, 0);
        QImage img = f.Grab();
        for (const QPoint p : {QPoint(60, 92), QPoint(99, 92), QPoint(60, 99), QPoint(99, 99), QPoint(80, 92)})
            QCOMPARE(Px(img, p.x(), p.y()), red);
        for (const QPoint p : {QPoint(59, 92), QPoint(100, 92), QPoint(60, 91), QPoint(61, 93), QPoint(98, 98)})
            QVERIFY(Px(img, p.x(), p.y()) != red);

        QVERIFY(f.view->OnCommand(ID_VIEW_ERRORS));
        img = f.Grab();
        QVERIFY(Px(img, 60, 92) != red);
        QVERIFY(Px(img, 80, 92) != red);
    }

    // Dots on the grid corners, cut by the picture's border; beyond it the window colour.
    // Cells are drawn over the dots, but a crossroad's empty corner cells let them show.
    void gridDotsAndMargins() {
        ViewFixture f(20, 20, QSize(700, 300));
        QVERIFY(f.Add(Crossroad, 5, 5));
        QImage img = f.Grab();
        const QString wrong = PixelMismatches(img, {
            {0, 0, Dot},
            {31, 31, Dot},
            {32, 32, Dot},
            {33, 33, White},
            {639, 32, Dot},
            {640, 32, White},
            {176, 176, White}, // corner cell (5, 5) has no road
            {191, 191, Dot},
            {208, 160, Colours[Unselected].edge}, // joint on top of branch (6, 5)
        });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        QVERIFY(f.view->OnCommand(ID_VIEW_GRID));
        img = f.Grab();
        QCOMPARE(Px(img, 31, 31), White);
        QCOMPARE(Px(img, 191, 191), White);
    }

    // The hatch is tied to the picture: scrolling moves it with the cell.
    void hatchScrollsWithPicture() {
        ViewFixture f(20, 20, QSize(300, 300));
        QVERIFY(f.Add(RoadEnd, 3, 3, Left));
        const QImage before = f.Grab();
        f.Scroll(5, 3);
        QCOMPARE(f.view->ScrollPosition(), (Point{5, 3}));
        const QImage after = f.Grab();
        for (int y = 96; y < 128; ++y)
            for (int x = 96; x < 128; ++x)
                QCOMPARE(Px(after, x - 5, y - 3), Px(before, x, y));
    }
};

static RegisterViewTest<CellDrawTest> registerCellDrawTest;

#include "CellDrawTest.moc"
