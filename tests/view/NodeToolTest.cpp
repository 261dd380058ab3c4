// The node tools: the preview following the pointer, placing, the straight road's drag,
// rotation and the right button; and the hand.
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QTest>

class NodeToolTest : public QObject {
    Q_OBJECT
private slots:
    // Single-cell nodes turn after the pointer's offset from the centre of its cell.
    void orientationFromOffset_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("orientation");
        QTest::newRow("road end, mostly right") << int(ID_TOOL_ROADEND) << QPoint(10, -3) << int(Right);
        QTest::newRow("road end, mostly up") << int(ID_TOOL_ROADEND) << QPoint(2, -9) << int(Up);
        QTest::newRow("road end, tie goes across") << int(ID_TOOL_ROADEND) << QPoint(-5, 5) << int(Left);
        QTest::newRow("turn, top-right quarter") << int(ID_TOOL_TURN) << QPoint(6, -6) << 0;
        QTest::newRow("turn, bottom-left quarter") << int(ID_TOOL_TURN) << QPoint(-6, 6) << 2;
    }
    void orientationFromOffset() {
        QFETCH(int, tool);
        QFETCH(QPoint, offset);
        QFETCH(int, orientation);
        ViewFixture f;
        f.Tool(tool);
        f.Move(CellPoint(5, 5, offset.x(), offset.y()));
        const CNode& p = f.view->Preview();
        QCOMPARE(p.m_orientation, orientation);
        QCOMPARE((Point{p.m_x, p.m_y}), (Point{5, 5}));
        QCOMPARE(p.m_state, PreviewPlaceable);
    }

    // T junction and crossroad: the 3 x 3 box is centred on the pointer's cell.
    void bigNodesCentred_data() {
        QTest::addColumn<int>("tool");
        QTest::newRow("T junction") << int(ID_TOOL_TJUNCTION);
        QTest::newRow("crossroad") << int(ID_TOOL_CROSSROAD);
    }
    void bigNodesCentred() {
        QFETCH(int, tool);
        ViewFixture f;
        f.Tool(tool);
        f.Move(CellPoint(5, 5, 9, -9));
        QCOMPARE((Point{f.view->Preview().m_x, f.view->Preview().m_y}), (Point{4, 4}));
        QCOMPARE(f.view->Preview().m_orientation, int(Up));
    }

    // A T junction preview turned to orientation 1 draws its two bottom rows only, and only the
    // cells with road.
    void tJunctionPreviewDrawsItsCells() {
        ViewFixture f;
        f.Tool(ID_TOOL_TJUNCTION);
        QVERIFY(f.view->OnCommand(ID_ROTATE_RIGHT));
        f.Move(CellPoint(5, 5));
        QCOMPARE(f.view->Preview().m_orientation, 1);
        const QImage img = f.Grab();
        const QRgb fill = Rgb(192, 192, 255);
        QCOMPARE(Px(img, 176, 176), fill);            // centre (5, 5)
        QCOMPARE(Px(img, 144, 176), fill);            // branch (4, 5)
        QCOMPARE(Px(img, 176, 208), fill);            // branch (5, 6)
        QCOMPARE(Px(img, 176, 144), Rgb(255, 255, 255)); // row 4: no branch
        QCOMPARE(Px(img, 144, 208), Rgb(255, 255, 255)); // corner (4, 6): covered, no road
    }

    // Right after a tool change the preview waits off the grid and is not drawn.
    void previewHiddenAfterToolChange() {
        ViewFixture f;
        const QImage before = f.Grab();
        f.Tool(ID_TOOL_CROSSROAD);
        QCOMPARE(f.view->Preview().m_type, Crossroad);
        QCOMPARE((Point{f.view->Preview().m_x, f.view->Preview().m_y}), (Point{-10, -10}));
        QCOMPARE(f.Grab(), before);
    }

    // Moving the preview over nodes, error frames and the grid's border leaves the picture as a
    // full redraw would make it.
    void previewTrailLeavesNothing() {
        ViewFixture f(12, 9, QSize(420, 330));
        f.Add(RoadEnd, 3, 3, Up);
        f.Add(Crossroad, 6, 2);
        f.Tool(ID_TOOL_TJUNCTION);
        for (const QPoint p : {CellPoint(3, 2), CellPoint(3, 3), CellPoint(7, 3), CellPoint(11, 8),
                               CellPoint(0, 0), CellPoint(4, 4, 9, 9)})
            f.Move(p);
        QVERIFY(f.view->OnCommand(ID_ROTATE_RIGHT));
        f.Move(CellPoint(5, 5));
        const QImage trail = f.Grab();
        f.doc.UpdateAllViews(HintRedraw);
        QCOMPARE(trail, f.Grab());
    }

    // A press places a copy; the preview then lies on it, blocked, and a second press adds
    // nothing.
    void placeThenBlocked() {
        ViewFixture f;
        f.Tool(ID_TOOL_ROADEND);
        const QPoint p = CellPoint(5, 5, 10, 0);
        f.Move(p);
        f.Click(p);
        QCOMPARE(f.doc.m_nodes.size(), std::size_t(1));
        const CNode& n = *f.doc.m_nodes[0];
        QCOMPARE((Point{n.m_x, n.m_y}), (Point{5, 5}));
        QCOMPARE(n.m_orientation, int(Right));
        QCOMPARE(n.m_state, Unselected);
        QCOMPARE(f.view->Preview().m_state, PreviewBlocked);
        f.Click(p);
        QCOMPARE(f.doc.m_nodes.size(), std::size_t(1));
    }

    // The straight road runs from the press cell towards the release cell along the dominant
    // axis; within one cell the pointer's offset sets the direction.
    void straightRoad_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("length");
        QTest::newRow("(3,3) to (7,4)") << CellPoint(3, 3) << CellPoint(7, 4) << int(Right) << 4;
        QTest::newRow("(3,3) to (2,6)") << CellPoint(3, 3) << CellPoint(2, 6) << int(Down) << 3;
        QTest::newRow("one cell, tie is horizontal") << CellPoint(3, 3, 5, -5) << CellPoint(3, 3, 5, -5) << int(Right) << 0;
        QTest::newRow("one cell, vertical") << CellPoint(3, 3, 2, -9) << CellPoint(3, 3, 2, -9) << int(Up) << 0;
    }
    void straightRoad() {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(int, orientation);
        QFETCH(int, length);
        ViewFixture f;
        f.Tool(ID_TOOL_STRAIGHT);
        f.Move(press);
        f.Press(press);
        f.Move(release);
        f.Release(release);
        QCOMPARE(f.doc.m_nodes.size(), std::size_t(1));
        const CNode& n = *f.doc.m_nodes[0];
        QCOMPARE((Point{n.m_x, n.m_y}), (Point{3, 3}));
        QCOMPARE(n.m_orientation, orientation);
        QCOMPARE(n.m_length, length);
    }

    // The right button turns a T junction preview (and the selection) with tool 204 only.
    void rightButton_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("modified");
        QTest::newRow("T junction tool") << int(ID_TOOL_TJUNCTION) << 1 << true;
        QTest::newRow("crossroad tool") << int(ID_TOOL_CROSSROAD) << 0 << false;
        QTest::newRow("selection tool") << int(ID_TOOL_SELECT) << 0 << false;
    }
    void rightButton() {
        QFETCH(int, tool);
        QFETCH(int, orientation);
        QFETCH(bool, modified);
        ViewFixture f;
        const CNode* n = f.Add(Turn, 10, 10, 0);
        f.Tool(tool);
        f.doc.SelectNode(n, false); // a node tool deselected everything
        f.doc.SetModifiedFlag(false);
        QTest::mouseClick(f.Vp(), Qt::RightButton, {}, CellPoint(5, 5));
        QCOMPARE(f.doc.IsModified(), modified);
        QCOMPARE(n->m_orientation, orientation);
        if (tool == ID_TOOL_TJUNCTION)
            QCOMPARE(f.view->Preview().m_orientation, 1);
    }

    // Three quick right clicks turn the T junction preview three times: the second of a quick
    // pair counts as much as the first.
    void quickRightClicksEachTurn() {
        ViewFixture f;
        f.Tool(ID_TOOL_TJUNCTION);
        const QPoint p = CellPoint(5, 5);
        QTest::mouseClick(f.Vp(), Qt::RightButton, {}, p);
        f.SecondClick(p, Qt::RightButton);
        QTest::mouseClick(f.Vp(), Qt::RightButton, {}, p);
        QCOMPARE(f.view->Preview().m_orientation, 3);
    }

    // The rotation commands need a selection unless the T junction tool is current.
    void rotationEnabled_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("selection tool, nothing selected") << int(ID_TOOL_SELECT) << false << false;
        QTest::newRow("selection tool, a node selected") << int(ID_TOOL_SELECT) << true << true;
        QTest::newRow("T junction tool, nothing selected") << int(ID_TOOL_TJUNCTION) << false << true;
        QTest::newRow("turn tool, nothing selected") << int(ID_TOOL_TURN) << false << false;
    }
    void rotationEnabled() {
        QFETCH(int, tool);
        QFETCH(bool, selection);
        QFETCH(bool, enabled);
        ViewFixture f;
        const CNode* n = f.Add(Turn, 10, 10, 0);
        f.Tool(tool);
        if (selection)
            f.doc.SelectNode(n, false);
        for (int id : {ID_ROTATE_LEFT, ID_ROTATE_RIGHT}) {
            CCmdUI ui(id);
            QVERIFY(f.view->OnUpdateCommand(ui));
            QCOMPARE(ui.m_enabled, enabled);
        }
    }

    // The hand drags the picture with the pointer.
    void handScrolls() {
        ViewFixture f(20, 20, QSize(200, 200));
        f.Tool(ID_TOOL_HAND);
        f.Scroll(50, 50);
        f.Press(QPoint(100, 100));
        f.Move(QPoint(60, 70));
        QCOMPARE(f.view->ScrollPosition(), (Point{90, 80}));
        f.Move(QPoint(150, 190));
        f.Release(QPoint(150, 190));
        QCOMPARE(f.view->ScrollPosition(), (Point{0, 0}));
    }
};

static RegisterViewTest<NodeToolTest> registerNodeToolTest;

#include "NodeToolTest.moc"
