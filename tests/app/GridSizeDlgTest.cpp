/*
 * Checks the grid-size dialog through scripted prompts. Each bounds row starts the dialog at 40 x
 * 40 with a chosen minimum width, types a width and a height, clicks OK, and then checks four
 * things: whether the dialog closed, what message the prompts recorded, the stored size, and which
 * field holds the focus. Two shorter tests check that the width field keeps only digits and that
 * Cancel leaves m_width alone.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/GridSizeDlg.h"

#include <QLineEdit>
#include <QPushButton>

class GridSizeDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Only the width has a lower bound here, since bounds sets m_minHeight to 0; both sides share
    // the upper bound 1000. In "below the nodes", 29 is under the minimum of 30, so the message
    // names 30 and 1000. An empty width gets a message of its own, with no bounds in it.
    void bounds_data() {
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("below the nodes") << 30 << "29" << "20" << false
                                         << "Veuillez entrer un nombre entier compris entre 30 et 1000.";
        QTest::newRow("at the nodes") << 30 << "30" << "20" << true << "";
        QTest::newRow("zero without nodes") << 0 << "0" << "0" << true << "";
        QTest::newRow("too large") << 0 << "20" << "1001" << false
                                   << "Veuillez entrer un nombre entier compris entre 0 et 1000.";
        QTest::newRow("largest") << 0 << "1000" << "1000" << true << "";
        QTest::newRow("empty") << 0 << "" << "20" << false << "Veuillez entrer un nombre entier.";
    }

    // A refused value is named with both bounds, its field gets the focus back and the dialog
    // stays open with the document's size untouched.
    void bounds() {
        QFETCH(int, minWidth);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        CScriptedPrompts prompts;
        CGridSizeDlg dlg(prompts);
        // Both sides start at 40, which no row types, so a refused click can be told apart from an
        // accepted one by m_width and m_height still being 40.
        dlg.m_width = 40;
        dlg.m_height = 40;
        dlg.m_minWidth = minWidth;
        dlg.m_minHeight = 0;
        dlg.show();
        // The focus check after a refusal needs an active window, because a widget in an inactive
        // window never reports hasFocus.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(dlg.m_widthEdit->text(), QStringLiteral("40"));
        dlg.m_widthEdit->setText(width);
        dlg.m_heightEdit->setText(height);
        QTest::mouseClick(dlg.m_okButton, Qt::LeftButton);
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        QCOMPARE(dlg.isVisible(), !accepted);
        if (accepted) {
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(dlg.m_width, width.toInt());
            QCOMPARE(dlg.m_height, height.toInt());
            return;
        }
        QCOMPARE(prompts.messages, QStringList{message});
        QCOMPARE(dlg.m_width, 40);
        QCOMPARE(dlg.m_height, 40);
        // The refused field is the width when it is below its minimum or empty, and otherwise the
        // height. The isEmpty test is needed because toInt of "" gives 0, which is not below a
        // minimum of 0. In "too large", the width 20 passes and the height field is the one
        // expected.
        QLineEdit* refused = width.toInt() < minWidth || width.isEmpty() ? dlg.m_widthEdit
                                                                         : dlg.m_heightEdit;
        QVERIFY(refused->hasFocus());
    }

    void digitsOnly() {
        CScriptedPrompts prompts;
        CGridSizeDlg dlg(prompts);
        dlg.show();
        dlg.m_widthEdit->clear();
        // Typing key by key lets the field drop the minus sign and the letter, so only "12" is
        // left.
        QTest::keyClicks(dlg.m_widthEdit, QStringLiteral("-1a2"));
        QCOMPARE(dlg.m_widthEdit->text(), QStringLiteral("12"));
    }

    void cancelKeepsTheValues() {
        CScriptedPrompts prompts;
        CGridSizeDlg dlg(prompts);
        dlg.m_width = 25;
        dlg.show();
        dlg.m_widthEdit->setText(QStringLiteral("999"));
        QTest::mouseClick(dlg.m_cancelButton, Qt::LeftButton);
        QCOMPARE(dlg.result(), int{QDialog::Rejected});
        QCOMPARE(dlg.m_width, 25);
    }
};

// The static object registers the test class with the app test registry when the program starts.
static RegisterAppTest<GridSizeDlgTest> s_register;
#include "GridSizeDlgTest.moc"
