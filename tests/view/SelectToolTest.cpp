// The selection tool: click, Ctrl-click, moving the selection, the rubber band.
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// Two road ends, A at (2, 2) and B at (6, 2), selected as asked.
struct TwoNodes : ViewFixture {
    TwoNodes(bool selectA, bool selectB) {
        a = Add(RoadEnd, 2, 2, Right);
        b = Add(RoadEnd, 6, 2, Left);
        if (selectA)
            doc.SelectNode(a, false);
        if (selectB)
            doc.SelectNode(b, false);
    }
    const CNode* a = nullptr;
    const CNode* b = nullptr;
};

bool IsSelected(const CNode* n) { return n->m_state == Selected; }

} // namespace

class SelectToolTest : public QObject {
    Q_OBJECT
private slots:
    void clicks_data() {
        QTest::addColumn<bool>("selA");
        QTest::addColumn<bool>("selB");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("expectA");
        QTest::addColumn<bool>("expectB");
        QTest::newRow("click on empty cell deselects all") << true << true << QPoint(10, 10) << false << false << false;
        QTest::newRow("click on a node selects it alone") << true << false << QPoint(6, 2) << false << false << true;
        QTest::newRow("ctrl-click on a selected node deselects it") << true << true << QPoint(2, 2) << true << false << true;
        QTest::newRow("ctrl-click on an unselected node adds it") << true << false << QPoint(6, 2) << true << true << true;
        QTest::newRow("ctrl-click on empty cell changes nothing") << true << false << QPoint(10, 10) << true << true << false;
    }
    void clicks() {
        QFETCH(bool, selA);
        QFETCH(bool, selB);
        QFETCH(QPoint, cell);
        QFETCH(bool, ctrl);
        QFETCH(bool, expectA);
        QFETCH(bool, expectB);
        TwoNodes f(selA, selB);
        // A wobble inside the drag distance is still a click.
        const QPoint p = CellPoint(cell.x(), cell.y());
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        f.Press(p, mods);
        f.Move(p + QPoint(3, 2));
        f.Release(p + QPoint(3, 2), mods);
        QCOMPARE(IsSelected(f.a), expectA);
        QCOMPARE(IsSelected(f.b), expectB);
        QCOMPARE(f.a->m_x, 2);
        QCOMPARE(f.b->m_x, 6);
    }

    void drags_data() {
        QTest::addColumn<bool>("selA");
        QTest::addColumn<bool>("selB");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QPoint>("expectX"); // A's and B's columns afterwards
        QTest::addColumn<bool>("expectA");
        QTest::addColumn<bool>("expectB");
        QTest::newRow("on a selected node: the whole selection moves")
            << true << true << QPoint(2, 2) << false << QPoint(4, 8) << true << true;
        QTest::newRow("on an unselected node: it alone is selected and moves")
            << true << false << QPoint(6, 2) << false << QPoint(2, 8) << false << true;
        QTest::newRow("ctrl on a selected node: it is dropped, the rest moves")
            << true << true << QPoint(2, 2) << true << QPoint(2, 8) << false << true;
    }
    void drags() {
        QFETCH(bool, selA);
        QFETCH(bool, selB);
        QFETCH(QPoint, from);
        QFETCH(bool, ctrl);
        QFETCH(QPoint, expectX);
        QFETCH(bool, expectA);
        QFETCH(bool, expectB);
        TwoNodes f(selA, selB);
        const QPoint p = CellPoint(from.x(), from.y());
        f.Drag(p, p + QPoint(64, 0), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(f.a->m_x, expectX.x());
        QCOMPARE(f.b->m_x, expectX.y());
        QCOMPARE(IsSelected(f.a), expectA);
        QCOMPARE(IsSelected(f.b), expectB);
        QCOMPARE(f.doc.GetCell(expectX.y(), 2)->node, f.b);
    }

    // Whole cells only: 31 pixels move nothing either way, 32 move one cell.
    void moveThreshold_data() {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("expectX");
        QTest::newRow("+31") << 31 << 2;
        QTest::newRow("+32") << 32 << 3;
        QTest::newRow("-31") << -31 << 2;
        QTest::newRow("-32") << -32 << 1;
    }
    void moveThreshold() {
        QFETCH(int, dx);
        QFETCH(int, expectX);
        TwoNodes f(true, false);
        const QPoint p = CellPoint(2, 2);
        f.Press(p);
        f.Move(p + QPoint(dx, 0));
        f.Release(p + QPoint(dx, 0));
        QCOMPARE(f.a->m_x, expectX);
    }

    // A shift that does not fit is not made, and the next one is measured from the press again.
    void blockedMoveResumesFromPress() {
        TwoNodes f(true, false); // B at (6, 2) is in the way
        const QPoint p = CellPoint(2, 2);
        f.Press(p);
        f.Move(p + QPoint(4 * 32, 0)); // A onto B: refused
        QCOMPARE(f.a->m_x, 2);
        f.Move(p + QPoint(5 * 32, 0)); // past B: five cells from the press
        QCOMPARE(f.a->m_x, 7);
        f.Move(p + QPoint(-32, 0));
        f.Release(p + QPoint(-32, 0));
        QCOMPARE(f.a->m_x, 1);
    }

    // A drag from a crossroad's corner (no road there) draws a band; the band catches a node
    // through the top-left corner of one of its cells only.
    void bandCatchesTopLeftCorners() {
        ViewFixture f;
        const CNode* cross = f.Add(Crossroad, 1, 1);
        const CNode* straight = f.Add(StraightRoad, 0, 0, Down, 1); // cells (0, 0) and (0, 1)
        QVERIFY(cross && straight);
        f.Press(QPoint(40, 40));
        f.Move(QPoint(25, 20));
        f.Move(QPoint(10, 10));
        QCOMPARE(cross->m_state, Unselected);
        QCOMPARE(cross->m_x, 1);
        const QImage during = f.Grab();
        f.Release(QPoint(10, 10));
        QCOMPARE(cross->m_state, Selected);
        QCOMPARE(straight->m_state, Unselected);
        // The band was drawn along its left side, over the straight road, and is gone now.
        const QImage after = f.Grab();
        int changed = 0;
        for (int y = 12; y < 40; ++y)
            changed += Px(during, 10, y) != Px(after, 10, y) ? 1 : 0;
        QVERIFY(changed >= 10);
    }

    // A band of zero width is a click at the release point, where a covered cell without road
    // selects its node.
    void zeroWidthBandActsAsClick() {
        ViewFixture f;
        const CNode* cross = f.Add(Crossroad, 1, 1);
        f.Press(QPoint(40, 40));
        f.Move(QPoint(40, 80));
        f.Release(QPoint(40, 100)); // cell (1, 3): the crossroad's bottom-left corner
        QCOMPARE(cross->m_state, Selected);
    }

    // A band that lies wholly in the margin beyond the picture catches nothing.
    void bandOutsidePictureSelectsNothing() {
        ViewFixture f(20, 20, QSize(700, 300));
        const CNode* n = f.Add(RoadEnd, 0, 0, Right);
        f.Press(QPoint(660, 50));
        f.Move(QPoint(690, 100));
        f.Release(QPoint(690, 100));
        QCOMPARE(n->m_state, Unselected);
    }

    // Esc while the press is undecided makes it a click; the rest of that press does nothing.
    void escapeMakesAClick() {
        TwoNodes f(true, true);
        const QPoint p = CellPoint(10, 10);
        f.Press(p, Qt::ControlModifier); // ctrl-click on an empty cell: no change
        QTest::keyClick(f.view.get(), Qt::Key_Escape);
        f.Move(p + QPoint(-200, -200));
        f.Release(p + QPoint(-250, -250));
        QCOMPARE(f.a->m_x, 2);
        QCOMPARE(f.b->m_x, 6);
        QVERIFY(IsSelected(f.a) && IsSelected(f.b));
    }

    // A release whose press this view never saw leaves the selection alone.
    void releaseWithoutPress() {
        TwoNodes f(true, false);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(CellPoint(6, 2)),
                            f.Vp()->mapToGlobal(QPointF(CellPoint(6, 2))), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.Vp(), &release);
        QVERIFY(IsSelected(f.a));
        QVERIFY(!IsSelected(f.b));
    }

    // A quick second click is a click like the first, whatever the drag before it left behind.
    void quickSecondClick_data() {
        QTest::addColumn<bool>("bandFirst");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("expectA");
        QTest::addColumn<bool>("expectB");
        QTest::newRow("ctrl twice on a node: selected, then not") << false << QPoint(6, 2) << true << true << false;
        QTest::newRow("twice on a node: selected") << false << QPoint(6, 2) << false << false << true;
        // The release of the second click must not close the band of the drag before it again.
        QTest::newRow("after a band, twice on an empty cell: nothing selected")
            << true << QPoint(12, 8) << false << false << false;
    }
    void quickSecondClick() {
        QFETCH(bool, bandFirst);
        QFETCH(QPoint, cell);
        QFETCH(bool, ctrl);
        QFETCH(bool, expectA);
        QFETCH(bool, expectB);
        TwoNodes f(true, false);
        if (bandFirst) {
            f.Drag(CellPoint(1, 1), CellPoint(7, 3));
            QVERIFY(IsSelected(f.a) && IsSelected(f.b));
        }
        const QPoint p = CellPoint(cell.x(), cell.y());
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        f.Click(p, mods);
        f.SecondClick(p, Qt::LeftButton, mods);
        QCOMPARE(IsSelected(f.a), expectA);
        QCOMPARE(IsSelected(f.b), expectB);
        QCOMPARE(f.a->m_x, 2);
        QCOMPARE(f.b->m_x, 6);
    }

    // A pointer moved with the button held since before this view saw it go down moves
    // nothing, even right after a move of the selection.
    void moveWithoutPress() {
        TwoNodes f(true, false);
        f.Drag(CellPoint(2, 2), CellPoint(4, 2));
        QCOMPARE(f.a->m_x, 4);
        const QPoint to = CellPoint(8, 6);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), f.Vp()->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.Vp(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), f.Vp()->mapToGlobal(QPointF(to)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.Vp(), &release);
        QCOMPARE(f.a->m_x, 4);
        QCOMPARE(f.a->m_y, 2);
        QVERIFY(IsSelected(f.a));
        QVERIFY(!IsSelected(f.b));
    }

    // The move cursor over a road cell of a selected node, the arrow elsewhere.
    void moveCursor() {
        TwoNodes f(true, false);
        f.Move(CellPoint(2, 2));
        QCOMPARE(f.Vp()->cursor().shape(), Qt::SizeAllCursor);
        f.Move(CellPoint(6, 2));
        QCOMPARE(f.Vp()->cursor().shape(), Qt::ArrowCursor);
        f.Tool(ID_TOOL_HAND);
        f.Move(CellPoint(2, 2));
        QCOMPARE(f.Vp()->cursor().shape(), Qt::ArrowCursor);
        f.Press(CellPoint(2, 2));
        QCOMPARE(f.Vp()->cursor().shape(), Qt::BitmapCursor);
        f.Release(CellPoint(2, 2));
    }
};

static RegisterViewTest<SelectToolTest> registerSelectToolTest;

#include "SelectToolTest.moc"
