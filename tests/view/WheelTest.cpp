// The wheel over the view: three cells a notch at every zoom, Shift sideways, Ctrl zooms about
// the pointer.
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QTest>
#include <QWheelEvent>

namespace {

// Sends one wheel event straight to the viewport, with no pixel delta, so the view sees only the
// angle delta (120 per notch, positive y away from the user). The global position is mapped from
// the viewport point.
void Wheel(QWidget* viewport, QPoint at, QPoint angle, Qt::KeyboardModifiers mods = {}) {
    QWheelEvent e(QPointF(at), viewport->mapToGlobal(QPointF(at)), QPoint(), angle, Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
}

} // namespace

class WheelTest : public QObject {
    Q_OBJECT
private slots:
    // A notch down (-120) moves the view 3 cells down at every cell size; 240 up moves 6 cells
    // back. With Shift, a vertical turn scrolls sideways. A third of a notch (-40) gives one cell.
    void scrollsThreeCellsANotch_data() {
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPoint>("moved"); // in cells
        QTest::newRow("16, down") << 16 << QPoint(0, -120) << false << QPoint(0, 3);
        QTest::newRow("60, down") << 60 << QPoint(0, -120) << false << QPoint(0, 3);
        QTest::newRow("32, two notches up") << 32 << QPoint(0, 240) << false << QPoint(0, -6);
        QTest::newRow("32, shift: sideways") << 32 << QPoint(0, -120) << true << QPoint(3, 0);
        QTest::newRow("44, sideways wheel") << 44 << QPoint(-120, 0) << false << QPoint(3, 0);
        QTest::newRow("24, a third of a notch: one cell") << 24 << QPoint(0, -40) << false << QPoint(0, 1);
    }
    void scrollsThreeCellsANotch() {
        QFETCH(int, cellSize);
        QFETCH(QPoint, angle);
        QFETCH(bool, shift);
        QFETCH(QPoint, moved);
        // The 200-cell grid and a start at cell 20 leave room to scroll either way. The last check
        // makes sure a plain wheel never changes the zoom.
        ViewFixture f(200, 200);
        f.view->SetCellSize(cellSize);
        f.Scroll(20 * cellSize, 20 * cellSize);
        const Point before = f.view->ScrollPosition();
        Wheel(f.Vp(), QPoint(50, 50), angle, shift ? Qt::ShiftModifier : Qt::NoModifier);
        const Point after = f.view->ScrollPosition();
        QCOMPARE(after.x - before.x, moved.x() * cellSize);
        QCOMPARE(after.y - before.y, moved.y() * cellSize);
        QCOMPARE(f.view->m_cellSize, cellSize);
    }

    // The point of the picture under the pointer stays under it, within a pixel, as long as the
    // scroll range allows.
    void ctrlWheelZoomsAboutThePointer_data() {
        // The rows imply 4 pixels of cell size a notch (32 to 36 in, 32 to 24 after two notches
        // out), clamped at 60 and 16.
        QTest::addColumn<int>("cellSize");
        QTest::addColumn<int>("notches");
        QTest::addColumn<int>("expected");
        QTest::newRow("in") << 32 << 1 << 36;
        QTest::newRow("out twice") << 32 << -2 << 24;
        QTest::newRow("in at the largest") << 60 << 1 << 60;
        QTest::newRow("out at the smallest") << 16 << -1 << 16;
    }
    void ctrlWheelZoomsAboutThePointer() {
        QFETCH(int, cellSize);
        QFETCH(int, notches);
        QFETCH(int, expected);
        ViewFixture f(100, 100);
        f.view->SetCellSize(cellSize);
        // The +7 and +3 leave the scroll position off a cell boundary, so the zoom has to keep a
        // fraction of a cell under the pointer.
        f.Scroll(40 * cellSize + 7, 30 * cellSize + 3);
        const QPoint pointer(123, 77);
        const Point s0 = f.view->ScrollPosition();
        // This is the fractional cell under the pointer. For example, with 32 and s0.x = 1287,
        // (123 + 1287) / 32 = 44.0625; at 36 that is 1586.25 pixels, so s1.x should be about 1463.
        const double cellX = (pointer.x() + s0.x) / double(cellSize);
        const double cellY = (pointer.y() + s0.y) / double(cellSize);
        Wheel(f.Vp(), pointer, QPoint(0, 120 * notches), Qt::ControlModifier);
        QCOMPARE(f.view->m_cellSize, expected);
        const Point s1 = f.view->ScrollPosition();
        // One pixel of slack absorbs the rounding of the integer scroll position.
        QVERIFY(std::abs(cellX * expected - (pointer.x() + s1.x)) <= 1.0);
        QVERIFY(std::abs(cellY * expected - (pointer.y() + s1.y)) <= 1.0);
    }
};

// This static object adds WheelTest to the factory list before main runs.
static RegisterViewTest<WheelTest> g_registerWheelTest;
#include "WheelTest.moc"
