/*
 * Checks the simulation bar's two sliders: the mappings from speed-slider position to timer
 * interval and from period-slider position to steps per tick, where values shown for a view land
 * on the sliders, and how the bar reads from and writes to the active view's simulation
 * controller. Each test starts from cleared settings and an AppSession and reaches the bar through
 * g_simBar. SetInterval and SetPeriod show a value as the program would, while triggerAction on a
 * slider stands for a move by the user.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/SimBar.h"

#include <QLabel>
#include <QSlider>

class SimBarTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void speedScale_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("interval");
        // Intervals fall as the position rises and stay at 1 ms from 38 on, while 33 and 34 both
        // give 4 ms, so several positions can share one interval and a shown value cannot always
        // find a position of its own.
        const int rows[][2] = {{1, 2980}, {2, 2440}, {10, 492}, {20, 66}, {26, 20}, {27, 16},
                               {30, 9},   {33, 4},    {34, 4},   {36, 2},  {37, 2},  {38, 1},
                               {39, 1},   {40, 1}};
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QString::number(r[0]))) << r[0] << r[1];
    }
    void speedScale() {
        QFETCH(int, position);
        QFETCH(int, interval);
        QCOMPARE(CSimBar::PositionToInterval(position), interval);
    }

    void periodScale_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("steps");
        // Positions 0 to 7 give 1 step and 8 to 15 give 2, then 40, 80, 120 and 160 give 10, 100,
        // 1000 and 10000: ten times more for every further 40 positions.
        const int rows[][2] = {{0, 1},  {7, 1},   {8, 2},    {15, 2},    {16, 3},
                               {21, 3}, {40, 10}, {80, 100}, {120, 1000}, {160, 10000}};
        for (const auto& r : rows)
            QTest::newRow(qPrintable(QString::number(r[0]))) << r[0] << r[1];
    }
    void periodScale() {
        QFETCH(int, position);
        QFETCH(int, steps);
        QCOMPARE(CSimBar::PositionToPeriod(position), steps);
    }

    // Values shown by a view land where the slider clamps them; 0, which a log scale cannot
    // place, lands on an end instead of anywhere.
    void shownValues_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("speedPosition");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("periodPosition");
        QTest::newRow("new view") << 20 << 27 << 1 << 0;
        QTest::newRow("4 ms, 2 steps") << 4 << 35 << 2 << 12;
        QTest::newRow("1 ms, 3 steps") << 1 << 40 << 3 << 19;
        QTest::newRow("slow, 1000 steps") << 2980 << 2 << 1000 << 120;
        // 100000 is beyond both scales, so each slider is expected at its clamped end: speed at 1,
        // the slow end, and period at 160.
        QTest::newRow("beyond both ends") << 100000 << 1 << 100000 << 160;
        // An interval of 0 is expected at 40, the fast end, and 0 steps at 0, the lowest period
        // position.
        QTest::newRow("zero") << 0 << 40 << 0 << 0;
    }
    void shownValues() {
        QFETCH(int, interval);
        QFETCH(int, speedPosition);
        QFETCH(int, steps);
        QFETCH(int, periodPosition);
        AppSession app;
        CGraphView* view = app.View();
        // A marker value set before showing anything; if SetInterval or SetPeriod were taken as a
        // slider move, the bar would write over it.
        view->Sim().m_timerInterval = 777;
        g_simBar->SetInterval(interval);
        g_simBar->SetPeriod(steps);
        QCOMPARE(g_simBar->m_speed->value(), speedPosition);
        QCOMPARE(g_simBar->m_period->value(), periodPosition);
        // The label follows the slider's position and not the value given: 2 steps places the
        // slider at 12, and the label shows what 12 stands for.
        QCOMPARE(g_simBar->m_periodValue->text(),
                 QString::number(CSimBar::PositionToPeriod(periodPosition)));
        // Showing a value is not a move by the user.
        QCOMPARE(view->Sim().m_timerInterval, 777);
    }

    void activationLoadsTheViewsValues() {
        AppSession app;
        QVERIFY(g_simBar->m_speed->isEnabled());
        // A new view shows 20 ms, which has no position of its own and lands at 27, and 1 step,
        // which lands at 0.
        QCOMPARE(g_simBar->m_speed->value(), 27);
        QCOMPARE(g_simBar->m_period->value(), 0);
        QCOMPARE(g_simBar->m_periodValue->text(), QStringLiteral("1"));

        app.View()->Sim().SetTimerInterval(1);
        app.View()->Sim().m_stepsPerTick = 2;
        // The new circuit becomes the active view, so activating the first frame again is what
        // loads its changed 1 ms and 2 steps, giving 40 and 12.
        QVERIFY(app.Frame()->RouteCommand(ID_FILE_NEW)); // the first view is deactivated
        app.Frame()->ActivateFrame(app.Frames().front());
        QCOMPARE(g_simBar->m_speed->value(), 40);
        QCOMPARE(g_simBar->m_period->value(), 12);

        // The inactive window first, so that the last deactivation is the first view's.
        app.Frames().back()->close();
        AppSession::Settle();
        app.Frames().front()->close();
        AppSession::Settle();
        // With no window left both sliders are disabled, but they keep the last view's values
        // instead of being reset.
        QVERIFY(!g_simBar->m_speed->isEnabled());
        QVERIFY(!g_simBar->m_period->isEnabled());
        QCOMPARE(g_simBar->m_speed->value(), 40);
        QCOMPARE(g_simBar->m_periodValue->text(), QStringLiteral("2"));
    }

    // Either slider writes both values: 20 ms shows at 27, which stands for 16 ms.
    void aMoveWritesBothValuesToTheActiveView() {
        AppSession app;
        CGraphView* view = app.View();
        // A move of the period slider also writes the speed slider's value: 20 ms was shown at 27,
        // so the view now holds 16 ms.
        g_simBar->m_period->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(view->Sim().m_timerInterval, 16);
        QCOMPARE(view->Sim().m_stepsPerTick, 1);
        QCOMPARE(g_simBar->m_periodValue->text(), QStringLiteral("1"));

        g_simBar->m_period->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(view->Sim().m_stepsPerTick, 10000);
        QCOMPARE(g_simBar->m_periodValue->text(), QStringLiteral("10000"));
        g_simBar->m_speed->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(view->Sim().m_timerInterval, 2980);
        QCOMPARE(view->Sim().m_stepsPerTick, 10000);

        // Only the active view hears the bar.
        QVERIFY(app.Frame()->RouteCommand(ID_WINDOW_NEW));
        CGraphView* second = app.View();
        QVERIFY(second != view);
        g_simBar->m_speed->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(second->Sim().m_timerInterval, 1);
        QCOMPARE(view->Sim().m_timerInterval, 2980);
    }

    void aMoveWithoutAViewChangesNothing() {
        AppSession app;
        app.Frame()->GetActiveFrame()->close();
        AppSession::Settle();
        const QString shown = g_simBar->m_periodValue->text();
        // The slider is enabled by hand to make a move possible with no view; the shown label must
        // stay as it was.
        g_simBar->m_period->setEnabled(true);
        g_simBar->m_period->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(g_simBar->m_periodValue->text(), shown);
    }
};

static RegisterAppTest<SimBarTest> s_register;
#include "SimBarTest.moc"
