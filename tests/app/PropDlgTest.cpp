/*
 * Drives the global property dialog as a user would, through focus changes and key and mouse
 * clicks. PropFixture opens an AppSession, shows and activates the dialog, and adds nodes with
 * chosen property fields. The dialog shows the merged values of the selected nodes, or the
 * defaults when nothing is selected. The tests check that typed values are applied to every
 * selected node, or to the defaults, when a field is left or on Enter, Escape or a box click. They
 * also cover how a refused entry is reported and where the focus goes.
 */
#include "app/AppFixture.h"
#include "app/AppSettings.h"
#include "app/AppTestRegistry.h"
#include "app/PropDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace {

struct PropFixture {
    // The `app` member is constructed before this body runs, so the session and its dialog already
    // exist. Waiting for activation lets the later key clicks reach the dialog.
    PropFixture() {
        g_propDlg->show();
        g_propDlg->activateWindow();
        (void)QTest::qWaitForWindowActive(g_propDlg);
    }

    // Builds a crossroad node at (x, y), setting each listed field index to its value. The node is
    // selected unless `selected` is false.
    const CNode* Add(int x, int y, const std::vector<std::pair<int, int>>& fields = {},
                     bool selected = true) {
        CNode node = MakeNode(Crossroad, x, y);
        for (const auto& [field, value] : fields)
            node.m_props.Field(field) = value;
        const CNode* n = app.Doc()->AddNode(node);
        if (selected)
            app.Doc()->SelectNode(n, false);
        return n;
    }
    // Re-sends the selection change so the dialog reloads after nodes were added.
    void Reload() { app.Doc()->NotifySelectionChanged(); }

    // Types into a field, as the user would, without leaving it.
    void Type(int field, const char* text) {
        // Selecting all first makes the typed text replace what the field showed. An empty string
        // is typed as a Delete, leaving the field blank.
        QLineEdit* edit = g_propDlg->Edit(field);
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        if (*text == '\0')
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, QString::fromUtf8(text));
    }
    // Sends the key to whatever has focus after typing, then settles, so any focus change it
    // caused has applied by the time the test asserts.
    void Key(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        AppSession::Settle();
    }
    QString Shown(int field) const { return g_propDlg->Edit(field)->text(); }

    AppSession app;
};

// Field indices used by PropDlg::Edit and NodeProps::Field. Statistics, 9, is the check box and
// has no edit field.
constexpr int Speed = 0, NewCar = 1, Green = 2, Red = 3, Sync = 4, ExitUp = 5, ExitRight = 6,
              ExitDown = 7, ExitLeft = 8, Statistics = 9;

} // namespace

class PropDlgTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ClearSettings(); }

    void merge_data() {
        // Each inner vector holds field-value pairs laid out flat, as in {Speed, 5, ExitUp, 40}.
        QTest::addColumn<QVector<QVector<int>>>("selected"); // per node: field, value pairs
        // The nine fields: speed, new car, green, red, sync, exits up, right, down, left.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("box");
        QTest::addColumn<QString>("caption");
        using V = QVector<QVector<int>>;
        using S = QStringList;
        // Built-in defaults show speed 3, sync 0 and 10 in every other field, with the box
        // checked.
        QTest::newRow("nothing selected")
            << V{} << S{"3", "10", "10", "10", "0", "10", "10", "10", "10"} << true
            << "Propriétés par défaut";
        QTest::newRow("one node")
            << V{{Speed, 5, ExitUp, 40}} << S{"5", "10", "10", "10", "0", "40", "10", "10", "10"}
            << true << "Propriétés";
        QTest::newRow("one node, every field its own value")
            << V{{Speed, 1, NewCar, 2, Green, 3, Red, 4, Sync, 5, ExitUp, 6, ExitRight, 7,
                  ExitDown, 8, ExitLeft, 9, Statistics, 0}}
            << S{"1", "2", "3", "4", "5", "6", "7", "8", "9"} << false << "Propriétés";
        // Fields on which the selected nodes disagree show blank, however many nodes agree.
        QTest::newRow("speeds differ")
            << V{{Speed, 3}, {Speed, 5}} << S{"", "10", "10", "10", "0", "10", "10", "10", "10"}
            << true << "Propriétés";
        QTest::newRow("mixed stays mixed")
            << V{{Speed, 3}, {Speed, 5}, {Speed, 3}}
            << S{"", "10", "10", "10", "0", "10", "10", "10", "10"} << true << "Propriétés";
        QTest::newRow("exits differ, right and left only")
            << V{{ExitUp, 40, ExitRight, 20, ExitDown, 30, ExitLeft, 5},
                 {ExitUp, 40, ExitRight, 21, ExitDown, 30, ExitLeft, 6}}
            << S{"3", "10", "10", "10", "0", "40", "", "30", ""} << true << "Propriétés";
        // The box is checked only when every selected node has statistics on, so 1 and 0 give an
        // unchecked box.
        QTest::newRow("statistics differ")
            << V{{Statistics, 1}, {Statistics, 0}}
            << S{"3", "10", "10", "10", "0", "10", "10", "10", "10"} << false << "Propriétés";
        // 150 is above the accepted range of 0 to 100, so the field shows 0 instead.
        QTest::newRow("out of range shows 0")
            << V{{Green, 150}} << S{"3", "10", "0", "10", "0", "10", "10", "10", "10"} << true
            << "Propriétés";
    }

    void merge() {
        QFETCH(QVector<QVector<int>>, selected);
        QFETCH(QStringList, shown);
        QFETCH(bool, box);
        QFETCH(QString, caption);
        PropFixture f;
        // This node has speed 99. If it took part, no row would show speed 3.
        f.Add(0, 0, {{Speed, 99}}, false); // unselected nodes take no part
        int x = 3;
        for (const QVector<int>& fields : selected) {
            std::vector<std::pair<int, int>> values;
            // Reads the pairs two at a time, and a trailing odd entry is dropped. Nodes go at x =
            // 3, 6, ..., three apart and clear of the unselected node at 0.
            for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
                values.emplace_back(fields[i], fields[i + 1]);
            f.Add(x, 0, values);
            x += 3;
        }
        f.Reload();
        QStringList fields;
        // Compares only the nine edit fields, Speed to ExitLeft. The box is checked separately.
        for (int field = Speed; field <= ExitLeft; ++field)
            fields << f.Shown(field);
        QCOMPARE(fields, shown);
        QCOMPARE(g_propDlg->StatisticsBox()->isChecked(), box);
        QCOMPARE(g_propDlg->windowTitle(), caption);
    }

    // A typed value goes to every selected node; blank fields leave each node's own value, and
    // the box is written too.
    void leavingAFieldAppliesToTheSelection() {
        PropFixture f;
        const CNode* a = f.Add(0, 0, {{Speed, 3}, {Statistics, 1}});
        const CNode* b = f.Add(3, 0, {{Speed, 5}, {Statistics, 0}});
        const CNode* other = f.Add(6, 0, {{Green, 33}}, false);
        f.Reload();
        f.app.Doc()->SetModifiedFlag(false);
        f.Type(Green, "7");
        // Tab leaves Green, which applies the whole dialog to the selection.
        f.Key(Qt::Key_Tab);
        QCOMPARE(a->m_props.greenDuration, 7);
        QCOMPARE(b->m_props.greenDuration, 7);
        QCOMPARE(a->m_props.speedLimit, 3);
        QCOMPARE(b->m_props.speedLimit, 5);
        // The box showed unchecked because a and b disagreed, so both get 0.
        QCOMPARE(a->m_props.statistics, 0);
        QCOMPARE(b->m_props.statistics, 0);
        QCOMPARE(other->m_props.greenDuration, 33);
        // The built-in defaults are untouched because a selection existed.
        QVERIFY(f.app.Doc()->IsModified());
        QCOMPARE(theApp->m_defaultProps, BuiltInDefaultProps);
        // The window keeps what the user typed, the blank included.
        QCOMPARE(f.Shown(Speed), QString());
    }

    // Values typed into all nine fields reach every field of the selected nodes, or of the
    // defaults when nothing is selected.
    void typedValuesReachEveryField_data() {
        QTest::addColumn<bool>("selection");
        QTest::newRow("selected nodes") << true;
        QTest::newRow("defaults") << false;
    }
    void typedValuesReachEveryField() {
        QFETCH(bool, selection);
        PropFixture f;
        const CNode* a = f.Add(0, 0, {}, selection);
        const CNode* b = f.Add(3, 0, {{ExitLeft, 77}, {Red, 2}}, selection);
        f.Reload();
        const char* typed[] = {"11", "12", "13", "14", "15", "16", "17", "18", "19"};
        for (int field = Speed; field <= ExitLeft; ++field)
            f.Type(field, typed[field]);
        // Return applies all nine fields together. An empty message list means no value was
        // refused.
        f.Key(Qt::Key_Return);
        QVERIFY(f.app.prompts.messages.isEmpty());

        NodeProps expected;
        expected.speedLimit = 11;
        expected.newCarProbability = 12;
        expected.greenDuration = 13;
        expected.redDuration = 14;
        expected.lightSync = 15;
        expected.exitProbability = {16, 17, 18, 19}; // up, right, down, left
        // Two nodes with default statistics show the box checked, so the box writes 1.
        expected.statistics = 1;
        if (selection) {
            QCOMPARE(a->m_props, expected);
            QCOMPARE(b->m_props, expected);
            QCOMPARE(theApp->m_defaultProps, BuiltInDefaultProps);
        } else {
            QCOMPARE(theApp->m_defaultProps, expected);
            QCOMPARE(a->m_props, BuiltInDefaultProps);
            // With nothing selected, only the defaults change and b keeps its own left exit of 77.
            QCOMPARE(b->m_props.exitProbability[Left], 77);
        }
    }

    // Clicking the box applies every field at once, not only the box.
    void theBoxAppliesAllFields() {
        PropFixture f;
        const CNode* a = f.Add(0, 0, {{Statistics, 1}});
        const CNode* b = f.Add(3, 0, {{Statistics, 0}});
        f.Reload();
        QVERIFY(!g_propDlg->StatisticsBox()->isChecked());
        QLineEdit* speed = g_propDlg->Edit(Speed);
        // setText, rather than typing, leaves focus where it was, so only the box click can apply
        // the 9.
        speed->setText(QStringLiteral("9")); // typed, the field not left yet
        // The click lands 4 pixels in from the left edge, at mid height, on the box's indicator.
        QTest::mouseClick(g_propDlg->StatisticsBox(), Qt::LeftButton, {},
                          QPoint(4, g_propDlg->StatisticsBox()->height() / 2));
        AppSession::Settle();
        QCOMPARE(a->m_props.statistics, 1);
        QCOMPARE(b->m_props.statistics, 1);
        QCOMPARE(a->m_props.speedLimit, 9);
        QCOMPARE(b->m_props.speedLimit, 9);
    }

    // With nothing selected the defaults change, for the windows created from then on.
    void defaultsReachNewWindowsOnly() {
        PropFixture f;
        f.Type(Speed, "50");
        // Typing here moves focus out of Speed, and the Tab then leaves NewCar. The blank NewCar
        // keeps the default of 10.
        f.Type(NewCar, "");
        f.Key(Qt::Key_Tab);
        QCOMPARE(theApp->m_defaultProps.speedLimit, 50);
        QCOMPARE(theApp->m_defaultProps.newCarProbability, 10);
        // Kept for the next run.
        QCOMPARE(CAppSettings::ReadDefaultNode(), std::optional<NodeProps>(theApp->m_defaultProps));
        CGraphView* before = f.app.View();
        QVERIFY(f.app.Frame()->RouteCommand(ID_WINDOW_NEW));
        // Only the view created after the change uses the new defaults. The existing view keeps
        // speed 3.
        QCOMPARE(f.app.View()->Preview().m_props.speedLimit, 50);
        QCOMPARE(before->Preview().m_props.speedLimit, 3);
    }

    // Deleting leaves the window as it was; what is typed next goes to the defaults.
    void deletingDoesNotReload() {
        PropFixture f;
        f.Add(0, 0, {{Speed, 8}}, false);
        // Selecting all takes in the unselected node, so the dialog shows its speed of 8.
        QVERIFY(f.app.Frame()->RouteCommand(ID_EDIT_SELECT_ALL));
        QCOMPARE(g_propDlg->windowTitle(), QStringLiteral("Propriétés"));
        QCOMPARE(f.Shown(Speed), QStringLiteral("8"));
        // Deleting the selection does not reload the dialog, which keeps its caption and the 8.
        QVERIFY(f.app.Frame()->RouteCommand(ID_EDIT_CLEAR));
        QCOMPARE(g_propDlg->windowTitle(), QStringLiteral("Propriétés"));
        QCOMPARE(f.Shown(Speed), QStringLiteral("8"));
        f.Type(Green, "44");
        f.Key(Qt::Key_Tab);
        QCOMPARE(theApp->m_defaultProps.greenDuration, 44);
        // Applying with nothing selected writes every non-blank shown field to the defaults, so
        // the still-shown 8 becomes the default speed.
        QCOMPARE(theApp->m_defaultProps.speedLimit, 8);
    }

    void activationReloads() {
        PropFixture f;
        f.Add(0, 0, {{Speed, 5}});
        f.Reload();
        CChildFrame* first = f.app.Frame()->GetActiveFrame();
        // A new document has no selection, so the dialog switches to the defaults.
        QVERIFY(f.app.Frame()->RouteCommand(ID_FILE_NEW));
        QCOMPARE(g_propDlg->windowTitle(), QStringLiteral("Propriétés par défaut"));
        QCOMPARE(f.Shown(Speed), QStringLiteral("3"));
        f.app.Frame()->ActivateFrame(first);
        QCOMPARE(g_propDlg->windowTitle(), QStringLiteral("Propriétés"));
        QCOMPARE(f.Shown(Speed), QStringLiteral("5"));
        // Answering No to the save question lets the modified first document close.
        f.app.prompts.saveAnswers = {IUserPrompts::SaveAnswer::No};
        for (CChildFrame* frame : f.app.Frames())
            frame->close();
        AppSession::Settle();
        QCOMPARE(g_propDlg->windowTitle(), QStringLiteral("Propriétés par défaut"));
        QCOMPARE(f.Shown(Speed), QStringLiteral("3"));
    }

    // One bad entry, one message, even though the message itself takes the focus away; the
    // focus comes back to the field and nothing is applied.
    void aRefusalIsReportedOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("entre 0 et 100");
        const QString integer = QStringLiteral("nombre entier");
        QTest::newRow("tab, out of range") << int{Qt::Key_Tab} << "500" << range;
        QTest::newRow("enter, out of range") << int{Qt::Key_Return} << "101" << range;
        // 99999999999 is above 2147483647, the 32-bit integer maximum, so it is refused as not an
        // integer rather than as out of range.
        QTest::newRow("escape, too long") << int{Qt::Key_Escape} << "99999999999" << integer;
    }
    void aRefusalIsReportedOnce() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, message);
        PropFixture f;
        const CNode* node = f.Add(0, 0, {{Speed, 4}});
        f.Reload();
        f.app.Doc()->SetModifiedFlag(false);
        // Like a real message box, the message takes the focus while it is shown.
        f.app.prompts.onMessage = [] {
            QWidget box;
            auto* button = new QLineEdit(&box);
            box.show();
            box.activateWindow();
            (void)QTest::qWaitForWindowActive(&box);
            button->setFocus();
            QCoreApplication::processEvents();
        };
        // Green is typed first. It must stay unapplied, at 10, because the refusal blocks the
        // whole apply.
        f.Type(Green, "6");
        f.Type(Speed, text.toUtf8().constData());
        f.Key(static_cast<Qt::Key>(key));
        (void)QTest::qWaitForWindowActive(g_propDlg);
        AppSession::Settle();
        QCOMPARE(f.app.prompts.messages.size(), 1);
        QVERIFY(f.app.prompts.messages[0].contains(message));
        // Enter and Escape do not hide a window whose field is refused.
        QVERIFY(g_propDlg->isVisible());
        QCOMPARE(QApplication::focusWidget(), g_propDlg->Edit(Speed));
        QCOMPARE(f.Shown(Speed), text);
        QCOMPARE(node->m_props.speedLimit, 4);
        QCOMPARE(node->m_props.greenDuration, 10);
        QVERIFY(!f.app.Doc()->IsModified());
    }

    // The same with the real message box, closed as soon as it shows.
    void aRefusalIsReportedOnceByTheRealMessageBox() {
        PropFixture f;
        // With no prompts set, the application shows a real QMessageBox, which the timer below
        // accepts.
        theApp->SetPrompts(nullptr);
        int shown = 0;
        QTimer closer;
        // Every 20 ms, any modal QMessageBox is counted and accepted, so a second report would
        // show up in `shown`.
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++shown;
                box->accept();
            }
        });
        closer.start(20);
        f.Type(Speed, "500");
        QTest::keyClick(g_propDlg->Edit(Speed), Qt::Key_Tab);
        // The box comes and goes, the focus comes back; then whatever that set going has run
        // (a second box would be shown and closed meanwhile).
        QTRY_COMPARE(shown, 1);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr &&
                    g_propDlg->Edit(Speed)->hasFocus());
        // Runs whatever the box's closing and the focus return set going, so a late second report
        // would happen before the final count.
        AppSession::Drain();
        closer.stop();
        QCOMPARE(shown, 1);
        QCOMPARE(theApp->m_defaultProps.speedLimit, 3);
        QVERIFY(g_propDlg->Edit(Speed)->hasFocus());
    }

    void enterAndEscapeApplyAndHide_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int{Qt::Key_Return};
        QTest::newRow("escape") << int{Qt::Key_Escape};
    }
    void enterAndEscapeApplyAndHide() {
        QFETCH(int, key);
        PropFixture f;
        // Nothing is selected, so Enter and Escape write the defaults.
        f.Type(Speed, "12");
        f.Key(static_cast<Qt::Key>(key));
        QVERIFY(!g_propDlg->isVisible());
        QCOMPARE(theApp->m_defaultProps.speedLimit, 12);
        QVERIFY(f.app.prompts.messages.isEmpty());
    }

    // Keys typed in the window are its own: its mnemonics work even where the menu bar has the
    // same letter, and letters do not choose tools.
    void keysStayInTheWindow() {
        PropFixture f;
        QLineEdit* speed = g_propDlg->Edit(Speed);
        speed->setFocus();
        // Alt+G jumps to field 8 and Alt+D to field 6 inside the dialog, even though the menu bar
        // has the same letters.
        QTest::keyClick(speed, Qt::Key_G, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), g_propDlg->Edit(8));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), g_propDlg->Edit(6));
        // Two fields share S: the next one after the focus in tab order, in turn.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), g_propDlg->StatisticsBox());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), g_propDlg->Edit(4));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), g_propDlg->StatisticsBox());
        // A plain letter and Ctrl+A stay with the dialog: the tool stays Select and nothing in the
        // document gets selected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(theApp->EditTools().currentTool, int{ID_TOOL_SELECT});
        QVERIFY(!f.app.Doc()->HasSelection());
        QVERIFY(g_propDlg->StatisticsBox()->isChecked());
    }

    void propertiesCommandShowsAndHides() {
        PropFixture f;
        CMainFrame* frame = f.app.Frame();
        // The fixture already showed the dialog, so the first command hides it. UpdateCommandUI
        // syncs the action's check mark.
        QVERIFY(frame->RouteCommand(ID_VIEW_PROPERTIES));
        QVERIFY(!g_propDlg->isVisible());
        frame->UpdateCommandUI();
        QVERIFY(!frame->Action(ID_VIEW_PROPERTIES)->isChecked());
        QVERIFY(frame->RouteCommand(ID_VIEW_PROPERTIES));
        QVERIFY(g_propDlg->isVisible());
        frame->UpdateCommandUI();
        QVERIFY(frame->Action(ID_VIEW_PROPERTIES)->isChecked());
        // The close box only hides.
        g_propDlg->close();
        QVERIFY(!g_propDlg->isVisible());
        QVERIFY(g_propDlg != nullptr);
    }
};

static RegisterAppTest<PropDlgTest> s_register;
#include "PropDlgTest.moc"
