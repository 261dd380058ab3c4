#include "support/ModelFixtures.h"
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QObject>
#include <QTest>

class ErrorNavigationTest : public QObject {
    Q_OBJECT
private slots:
    // F8 and Shift+F8 bring the errors one by one into the middle of the window, turning the
    // error display on.
    void goToErrors() {
        RecordingShell shell;
        ViewFixture f(100, 100);
        f.Add(RoadEnd, 10, 80, Right); // error on its right side, at x = 11
        f.Add(RoadEnd, 90, 5, Left);   // error on its left side, at x = 90
        f.view->m_showErrors = false;
        const auto centre = [&f] {
            return f.view->ScrollPosition().x + f.Vp()->width() / 2;
        };
        QVERIFY(f.view->OnCommand(ID_VIEW_NEXT_ERROR));
        QVERIFY(f.view->m_showErrors);
        QCOMPARE(centre(), 11 * 32);
        QCOMPARE(shell.messages.back(), QStringLiteral("Erreur de connexion 1 sur 2."));
        f.view->OnCommand(ID_VIEW_NEXT_ERROR);
        QCOMPARE(centre(), 90 * 32);
        f.view->OnCommand(ID_VIEW_NEXT_ERROR); // round again
        QCOMPARE(centre(), 11 * 32);
        f.view->OnCommand(ID_VIEW_PREV_ERROR);
        QCOMPARE(shell.messages.back(), QStringLiteral("Erreur de connexion 2 sur 2."));
    }
};

static RegisterViewTest<ErrorNavigationTest> registerErrorNavigationTest;

#include "ErrorNavigationTest.moc"
