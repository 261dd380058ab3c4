// The simulation's menu ids: which run-control operation each one reaches, and the state each
// one shows.
#include "model/Doc.h"
#include "sim/RunFixtures.h"
#include "sim/SimController.h"
#include "support/ModelFixtures.h"
#include "view/CommandIds.h"
#include "view/SimCommands.h"
#include "view/ViewTestRegistry.h"

#include <QObject>
#include <QTest>

#include <string>

namespace {

enum class RunState { Stopped, Running, Paused };

struct CommandCase {
    RunState state;
    bool logOpen;
    bool logging;
    int id;
    bool enabled;
    bool checked;
};

// A run control over two road ends facing each other, with its menu stage.
struct SimCommandsFixture {
    SimCommandsFixture() {
        CNode a = MakeNode(RoadEnd, 2, 2, Right);
        CNode b = MakeNode(RoadEnd, 3, 2, Left);
        doc.AddNode(a);
        doc.AddNode(b);
        control.SetDocument(&doc);
    }

    FakeSimHost host;
    CMtRandom random{7};
    CDoc doc; // outlives the controller, as the view's document does
    CSimController control{host, random};
    CSimCommands commands{control};
};

} // namespace

class SimCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void statesFollowTheRunAndTheLog() {
        SimCommandsFixture f;
        ScratchFolder folder;
        const CommandCase cases[] = {
            {RunState::Stopped, false, false, ID_SIM_RUN, true, false},
            {RunState::Running, false, false, ID_SIM_RUN, true, true},
            {RunState::Paused, false, false, ID_SIM_RUN, true, true},
            // Pause: disabled in editing mode; its check mark means "the timer is not running".
            {RunState::Stopped, false, false, ID_SIM_PAUSE, false, true},
            {RunState::Running, false, false, ID_SIM_PAUSE, true, false},
            {RunState::Paused, false, false, ID_SIM_PAUSE, true, true},
            {RunState::Stopped, false, false, ID_SIM_ADD_OBSTACLE, false, false},
            {RunState::Running, false, false, ID_SIM_ADD_OBSTACLE, true, false},
            {RunState::Paused, false, false, ID_SIM_ADD_OBSTACLE, true, false},
            {RunState::Stopped, false, false, ID_LOG_ENABLE, false, false},
            {RunState::Stopped, true, false, ID_LOG_ENABLE, true, false},
            {RunState::Running, true, true, ID_LOG_ENABLE, true, true},
        };
        for (const CommandCase& c : cases) {
            const QByteArray where = "state " + QByteArray::number(static_cast<int>(c.state)) +
                                     ", command " + QByteArray::number(c.id) +
                                     (c.logOpen ? ", log open" : "");
            if (c.state != RunState::Stopped)
                f.control.OnSimRun();
            if (c.state == RunState::Paused)
                f.control.OnSimPause();
            if (c.logOpen)
                QVERIFY2(f.control.OpenLog(folder.File("log.csv")), where.constData());
            if (f.control.m_logEnabled != c.logging)
                f.control.OnLogEnable();
            CCmdUI ui(c.id);
            QVERIFY2(f.commands.OnUpdateCommand(ui), where.constData());
            QVERIFY2(ui.m_enabled == c.enabled, where.constData());
            QVERIFY2(ui.m_checked == c.checked, where.constData());
            f.control.ForceStop();
            f.control.CloseLog();
        }
        CCmdUI dialog(ID_LOG_FILE); // the view's: it needs a file dialog
        QVERIFY(!f.commands.OnUpdateCommand(dialog));
        QVERIFY(!f.commands.OnCommand(ID_LOG_FILE));
    }

    // Commands that are disabled do nothing when they arrive all the same (a key pressed
    // before the menu state was refreshed).
    void disabledCommandsDoNothing() {
        SimCommandsFixture f;
        QVERIFY(f.commands.OnCommand(ID_SIM_PAUSE));
        QVERIFY(f.commands.OnCommand(ID_SIM_ADD_OBSTACLE));
        QVERIFY(f.commands.OnCommand(ID_LOG_ENABLE));
        QCOMPARE(f.host.Take(), std::vector<std::string>{});
        QVERIFY(!f.control.m_timerActive);
        QVERIFY(!f.control.m_logEnabled);
        QCOMPARE(f.control.m_sim.PendingObstacles(), 0);

        QVERIFY(f.commands.OnCommand(ID_SIM_RUN));
        QVERIFY(f.control.m_running);
        QVERIFY(f.commands.OnCommand(ID_SIM_ADD_OBSTACLE));
        QVERIFY(f.commands.OnCommand(ID_SIM_ADD_OBSTACLE));
        QCOMPARE(f.control.m_sim.PendingObstacles(), 2);
        QVERIFY(f.commands.OnCommand(ID_SIM_PAUSE));
        QVERIFY(!f.control.m_timerActive);
    }
};

static RegisterViewTest<SimCommandsTest> registered;

#include "SimCommandsTest.moc"
