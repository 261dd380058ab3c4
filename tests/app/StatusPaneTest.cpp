/*
 * Checks the status bar panes: the cell and unit under a global cursor point, the counts of a road
 * end and the run statistics while a simulation runs, their refresh on every tick, and the width
 * of the statistics pane. Pixels are given in picture coordinates and turned into global points,
 * as the panes receive the cursor, with the scroll position taken out. StartRun builds a two-node
 * network, starts it and pushes the timer an hour away, so every later tick comes from a direct
 * call to OnTimer.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/StatusPanes.h"

#include <QLabel>
#include <QScrollBar>
#include <QStatusBar>

namespace {

// Viewport coordinates are picture coordinates minus the scroll position: with a scroll of 100,
// picture x 300 is viewport x 200.
QPoint GlobalOfPixel(CGraphView* view, QPoint pixel) {
    const Point scroll = view->ScrollPosition();
    return view->viewport()->mapToGlobal(pixel - QPoint(scroll.x, scroll.y));
}

QString Text(int id, CGraphView* view, QPoint pixel) {
    const QPoint global = GlobalOfPixel(view, pixel);
    // The source pane has its own text function; the cell and unit panes share PositionText, told
    // apart by id.
    if (id == ID_INDICATOR_SOURCE)
        return CStatusPanes::SourceText(view, global);
    return CStatusPanes::PositionText(id, view, global);
}

// Two road ends facing each other along row 2, the first one in column 0: a network without
// errors whose births and arrivals happen in units 0 to 3 of rows 4 and 5.
void StartRun(AppSession& app) {
    app.Doc()->AddNode(MakeNode(RoadEnd, 0, 2, Right));
    app.Doc()->AddNode(MakeNode(RoadEnd, 1, 2, Left));
    QVERIFY(app.Frame()->RouteCommand(ID_SIM_RUN));
    QVERIFY(app.View()->Sim().m_running);
    // Ticks are run by hand: the timer's own would come in an hour (a paused run does not step).
    app.View()->Sim().SetTimerInterval(3600 * 1000);
    QVERIFY(app.View()->Sim().m_timerActive);
}

} // namespace

class StatusPaneTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void positionPanes_data() {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("unit");
        // 640 pixels over 20 cells make a cell 32 pixels and a unit 16: x 65 gives cell 2 and unit
        // 4, y 10 gives 0 for both; the texts end in padding blanks.
        QTest::newRow("inside") << QPoint(65, 10) << "Cellule (2,0)    " << "Unité (4,0)   ";
        // Pixel 639 is the last one: cell 19 and unit 39. At 640 on either axis, or below 0, both
        // panes are empty.
        QTest::newRow("last pixel") << QPoint(639, 639) << "Cellule (19,19)    "
                                    << "Unité (39,39)   ";
        QTest::newRow("right of the picture") << QPoint(640, 10) << "" << "";
        QTest::newRow("below the picture") << QPoint(10, 640) << "" << "";
        QTest::newRow("left of the picture") << QPoint(-1, 10) << "" << "";
        QTest::newRow("above the picture") << QPoint(10, -5) << "" << "";
    }
    void positionPanes() {
        QFETCH(QPoint, pixel);
        QFETCH(QString, cell);
        QFETCH(QString, unit);
        AppSession app;
        CGraphView* view = app.View();
        QCOMPARE(view->m_pixelWidth, 640);
        QCOMPARE(Text(ID_INDICATOR_CELL, view, pixel), cell);
        QCOMPARE(Text(ID_INDICATOR_UNIT, view, pixel), unit);
    }

    // The scroll position is part of the pixel under the cursor.
    void positionFollowsScrolling() {
        AppSession app;
        // A 200-cell grid makes horizontal scrolling possible; at scroll 100, viewport point
        // (0,40) is picture (100,40), which is cell 3 across and cell 1 down.
        app.Doc()->ResizeGrid(200, 200);
        CGraphView* view = app.View();
        view->horizontalScrollBar()->setValue(100);
        QCOMPARE(view->ScrollPosition().x, 100);
        const QPoint client = view->viewport()->mapToGlobal(QPoint(0, 40));
        QCOMPARE(CStatusPanes::PositionText(ID_INDICATOR_CELL, view, client),
                 QStringLiteral("Cellule (3,1)    "));
    }

    void sourcePaneWhileRunning() {
        AppSession app;
        CGraphView* view = app.View();
        // Point (8,72) is unit 0 of row 4 (72 / 16), where the road end sits; before a run its
        // pane is empty.
        QCOMPARE(Text(ID_INDICATOR_SOURCE, view, QPoint(8, 72)), QString());
        QCOMPARE(CStatusPanes::StatsText(view), QString());

        StartRun(app);
        QCOMPARE(CStatusPanes::StatsText(view),
                 QStringLiteral("Temps 0   Voitures 0   Débit 0.00, 0.00   Refusé 0.00, 0.00   "
                                "Trajet 0.0, 0.0"));
        // 100 steps per tick over 5 ticks make time 500, checked below.
        view->Sim().m_stepsPerTick = 100;
        for (int i = 0; i < 5; ++i)
            view->Sim().OnTimer(1);
        // Unit (0,4) is the unit under pixel (8,72), so the expected text is built from this
        // source's own counts.
        const SimSource* source = view->Sim().m_sim.SourceAt(0, 4);
        QVERIFY(source != nullptr);
        QVERIFY(source->generatedCount > 0);
        const QString expected =
            QStringLiteral("+ %1 / - %2     ").arg(source->generatedCount).arg(source->arrivedCount);
        QCOMPARE(Text(ID_INDICATOR_SOURCE, view, QPoint(8, 72)), expected);
        QCOMPARE(Text(ID_INDICATOR_SOURCE, view, QPoint(8, 8)), QString());  // not a road end
        QCOMPARE(Text(ID_INDICATOR_SOURCE, view, QPoint(-3, 72)), QString()); // left of it
        QCOMPARE(Text(ID_INDICATOR_SOURCE, view, QPoint(8, -3)), QString());  // above it
        QVERIFY(CStatusPanes::StatsText(view).startsWith(QStringLiteral("Temps 500   ")));

        QVERIFY(app.Frame()->RouteCommand(ID_SIM_RUN)); // stops
        QCOMPARE(Text(ID_INDICATOR_SOURCE, view, QPoint(8, 72)), QString());
        QCOMPARE(CStatusPanes::StatsText(view), QString());
    }

    // Every tick refreshes the panes at once, without waiting for idle time. A pane is as wide as
    // its format, wider while its numbers need it, and back to its format once emptied.
    void ticksRefreshThePanes() {
        AppSession app;
        StartRun(app);
        QLabel* stats = app.Frame()->StatusPanes().Pane(ID_INDICATOR_STATS);
        // The pane is at least as wide as its format string drawn in the pane's font.
        const int width = stats->width();
        QVERIFY(width >= stats->fontMetrics().horizontalAdvance(
                             QString::fromUtf8(CStatusPanes::PaneFormat(ID_INDICATOR_STATS))));
        app.View()->Sim().OnTimer(1);
        QVERIFY(stats->text().startsWith(QStringLiteral("Temps 1   ")));
        app.View()->Sim().m_stepsPerTick = 1000;
        app.View()->Sim().OnTimer(1);
        // One tick of one step gives time 1; a tick of 1000 steps then gives 1001, and the width
        // must not change.
        QVERIFY(stats->text().startsWith(QStringLiteral("Temps 1001   ")));
        QCOMPARE(stats->width(), width);

        SimStats& big = app.View()->Sim().m_sim.Stats();
        // Numbers of 11 to 13 digits make the text longer than the format, so the pane must widen
        // until the whole text fits its contents.
        big.time = 123456789012;
        big.generated = 98765432109;
        big.arrived = 1;
        big.tripTimeTotal = 1234567890123;
        // The new statistics are pushed to the traffic view and the panes without a tick.
        app.View()->Sim().RefreshTraffic();
        app.Frame()->UpdateStatusPanes();
        QVERIFY(stats->text().startsWith(QStringLiteral("Temps 123456789012   ")));
        QVERIFY(stats->text().contains(QStringLiteral("Trajet 1234567890123.0")));
        QVERIFY(stats->width() > width);
        QVERIFY(stats->contentsRect().width() >= stats->fontMetrics().horizontalAdvance(stats->text()));

        // Stopping the run empties the pane, which must return to its format's width.
        QVERIFY(app.Frame()->RouteCommand(ID_SIM_RUN)); // stops: the pane empties
        app.Frame()->UpdateStatusPanes();
        QCOMPARE(stats->width(), width);
    }

    void panesAreEmptyWithoutAWindow() {
        AppSession app;
        StartRun(app);
        // The modified circuit asks to be saved on close; answering No closes it without saving.
        app.prompts.saveAnswers = {IUserPrompts::SaveAnswer::No};
        app.Frame()->GetActiveFrame()->close();
        AppSession::Settle();
        app.Frame()->UpdateStatusPanes();
        for (int id : {ID_INDICATOR_STATS, ID_INDICATOR_CELL, ID_INDICATOR_UNIT, ID_INDICATOR_SOURCE})
            QCOMPARE(app.Frame()->StatusPanes().Pane(id)->text(), QString());
        // Pane 0 shows "Prêt" when no window is left.
        QCOMPARE(app.Frame()->StatusPanes().Pane(0)->text(), QStringLiteral("Prêt"));
    }
};

static RegisterAppTest<StatusPaneTest> s_register;
#include "StatusPaneTest.moc"
