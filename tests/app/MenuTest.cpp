/*
 * Checks the main frame's menu bar, command states, shortcuts and toolbar, each test on a fresh
 * AppSession. MenuLine and MenuBarLines flatten menus into strings, so one comparison catches
 * wrong order, separators, mnemonics and shortcut text. CheckStates runs UpdateCommandUI before
 * reading each action's enabled and checked flags, because the actions only carry what the last
 * update set. The remaining tests cover the window-dependent menu bar, the system menu's prompts,
 * refreshing on aboutToShow, refusing disabled commands, keys and mnemonics that must not repeat,
 * keys reaching the view, and the toolbar's layout and tips.
 */
#include "app/AppFixture.h"
#include "app/AppTestRegistry.h"
#include "app/CommandTable.h"
#include "app/PropDlg.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <iterator>
#include <map>

namespace {

// A menu as one line: visible items by text, "-" for separators, "[x]" after checked items and
// "(off)" after disabled ones when `states` is set.
QString MenuLine(QMenu* menu, bool states = false) {
    QStringList items;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator()) {
            items << QStringLiteral("-");
            continue;
        }
        QString item = a->text();
        if (states && a->isChecked())
            item += QStringLiteral("[x]");
        if (states && !a->isEnabled())
            item += QStringLiteral("(off)");
        items << item;
    }
    // The texts are taken as QAction holds them, with the ampersand and any tab-separated
    // shortcut, so a menu "F&enêtre" with visible items A and B gives "F&enêtre: A | B".
    return menu->title() + QStringLiteral(": ") + items.join(QStringLiteral(" | "));
}

// Only bar entries that carry a submenu yield a line, in bar order.
QStringList MenuBarLines(QMenuBar* bar, bool states = false) {
    QStringList lines;
    for (QAction* a : bar->actions())
        if (a->menu() != nullptr)
            lines << MenuLine(a->menu(), states);
    return lines;
}

struct CommandState {
    int id;
    bool enabled;
    bool checked;
};

// A failing QVERIFY2 here leaves only this helper. The failure is still recorded, and its message
// names the command id that was wrong.
void CheckStates(CMainFrame* frame, std::initializer_list<CommandState> expected) {
    frame->UpdateCommandUI();
    for (const CommandState& s : expected) {
        QAction* a = frame->Action(s.id);
        QVERIFY2(a->isEnabled() == s.enabled, qPrintable(QStringLiteral("enabled %1").arg(s.id)));
        QVERIFY2(a->isChecked() == s.checked, qPrintable(QStringLiteral("checked %1").arg(s.id)));
    }
}

} // namespace

class MenuTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test slot, so settings changed by one test, such as a toggled view, do not
    // reach the next.
    void init() { ClearSettings(); }

    // The circuit menus appear only while a circuit window exists. "Rotation &gauche\t" ends on an
    // empty shortcut, which matches ID_ROTATE_LEFT having no key in shortcuts_data.
    void menuBarsFollowTheActiveWindow() {
        AppSession app;
        QVERIFY(app.Frame()->IsCircuitMenuShown());
        const QStringList circuit = MenuBarLines(app.Frame()->menuBar());
        QCOMPARE(circuit, (QStringList{
            "&Fichier: &Nouveau\tCtrl+N | &Ouvrir...\tCtrl+O | E&xemples | &Fermer | &Enregistrer\tCtrl+S | "
            "Enregistrer &sous... | Exporter l'&image... | - | Fichier récent | - | &Quitter",
            "&Edition: &Annuler\tCtrl+Z | &Rétablir\tCtrl+Y | - | Co&uper\tCtrl+X | "
            "&Copier\tCtrl+C | C&oller\tCtrl+V | Dupli&quer\tCtrl+U | - | &Effacer\tSuppr | "
            "&Sélectionner tout\tCtrl+A | &Désélectionner\tCtrl+D",
            "&Graphe: Outil &main\tM | Outil &sélection\tS | Outil &fin de route\tF | "
            "Outil &tournant\tC | Outil &croisement en T\tT | Outil &carrefour\tX | "
            "Outil &route droite\tD | - | Rotation &gauche\t | Rotation &droite\tR | - | "
            "Taille de la &grille...",
            "&Simulation: &Lancer\tCtrl+L | &Pause\tCtrl+P | Pa&s à pas\tF7 | "
            "&Reculer d'un pas\tShift+F7 | &Avancer jusqu'à...\tCtrl+F7 | Ré&initialiser | - | "
            "Ajouter un &gêneur\tG | - | Activer le &journal | Fichier j&ournal... | - | "
            "Graine : nouvelle à chaque lancement | Choisir la grai&ne... | Copier la co&mmande",
            "&Affichage: &Barre d'outils | B&arre d'état | &Propriétés | &Vue d'ensemble | Grap&hiques | "
            "Carte de &chaleur | - | &Grille\tCtrl+G | "
            "Afficher les &erreurs\tCtrl+E | Erreur &suivante\tF8 | Erreur p&récédente\tShift+F8 | "
            "&Zoomer\tNum. + | &Dézoomer\tNum. - | - | &Langue",
            "F&enêtre: &Nouvelle fenêtre | &Cascade | &Mosaïque | &Réorganiser les icônes",
            "Ai&de: &À propos de Trafilane...",
        }));

        app.Frame()->GetActiveFrame()->close();
        // Lets the close and the menu-bar swap be processed before the menu bar is read.
        AppSession::Settle();
        QVERIFY(!app.Frame()->IsCircuitMenuShown());
        QCOMPARE(MenuBarLines(app.Frame()->menuBar()), (QStringList{
            "&Fichier: &Nouveau\tCtrl+N | &Ouvrir...\tCtrl+O | E&xemples | - | Fichier récent | - | &Quitter",
            "&Affichage: &Barre d'outils | &Barre d'état | &Langue",
            "Ai&de: &À propos de Trafilane...",
        }));
    }

    // In a new, empty circuit, the commands that need nodes or a selection are off. The selection
    // tool is the checked tool, and ID_SIM_PAUSE is checked while disabled.
    void statesOfAnEmptyCircuit() {
        AppSession app;
        CheckStates(app.Frame(), {
            {ID_EDIT_CLEAR, false, false},     {ID_EDIT_SELECT_ALL, false, false},
            {ID_EDIT_DESELECT, false, false},  {ID_GRID_SIZE, true, false},
            {ID_TOOL_HAND, true, false},       {ID_TOOL_SELECT, true, true},
            {ID_TOOL_ROADEND, true, false},    {ID_ROTATE_LEFT, false, false},
            {ID_SIM_RUN, true, false},         {ID_SIM_PAUSE, false, true},
            {ID_SIM_ADD_OBSTACLE, false, false}, {ID_LOG_ENABLE, false, false},
            {ID_LOG_FILE, true, false},        {ID_VIEW_TOOLBAR, true, true},
            {ID_VIEW_STATUS_BAR, true, true},  {ID_VIEW_PROPERTIES, true, true},
            {ID_VIEW_GRID, true, true},        {ID_VIEW_ERRORS, true, true},
            {ID_VIEW_ZOOMIN, true, false},     {ID_VIEW_ZOOMOUT, true, false},
            {ID_FILE_SAVE, true, false},       {ID_FILE_CLOSE, true, false},
            {ID_WINDOW_NEW, true, false},      {ID_FILE_MRU_FILE1, false, false},
            {ID_NEXT_PANE, false, false},      {ID_FILE_EXPORT_IMAGE, true, false},
            {ID_VIEW_OVERVIEW, true, false},
        });
    }

    void statesFollowTheSelectionAndTheTool() {
        AppSession app;
        // One selected node enables the edit commands that were off in the empty circuit. Routing
        // ID_TOOL_HAND checks the hand and unchecks the selection tool, so only one tool shows as
        // checked.
        app.Doc()->AddNode(MakeNode(RoadEnd, 3, 3));
        app.Doc()->SetAllSelected(Selected);
        QVERIFY(app.Frame()->RouteCommand(ID_TOOL_HAND));
        CheckStates(app.Frame(), {
            {ID_EDIT_CLEAR, true, false},   {ID_EDIT_SELECT_ALL, true, false},
            {ID_EDIT_DESELECT, true, false}, {ID_ROTATE_RIGHT, true, false},
            {ID_TOOL_HAND, true, true},     {ID_TOOL_SELECT, true, false},
        });
        // Grid and properties were checked at the start, so routing each once turns it off.
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_GRID));
        QVERIFY(app.Frame()->RouteCommand(ID_VIEW_PROPERTIES));
        CheckStates(app.Frame(), {{ID_VIEW_GRID, true, false}, {ID_VIEW_PROPERTIES, true, false}});
    }

    // With no circuit window, circuit commands are disabled but can stay checked, as
    // ID_TOOL_SELECT and ID_VIEW_GRID do. ID_VIEW_PROPERTIES stays enabled.
    void statesWithoutACircuitWindow() {
        AppSession app;
        app.Frame()->GetActiveFrame()->close();
        AppSession::Settle();
        CheckStates(app.Frame(), {
            {ID_FILE_NEW, true, false},   {ID_FILE_OPEN, true, false},  {ID_APP_EXIT, true, false},
            {ID_APP_ABOUT, true, false},  {ID_VIEW_PROPERTIES, true, true},
            {ID_FILE_SAVE, false, false}, {ID_FILE_CLOSE, false, false},
            {ID_EDIT_CLEAR, false, false}, {ID_TOOL_SELECT, false, true},
            {ID_VIEW_GRID, false, true},  {ID_SIM_RUN, false, false},
            {ID_WINDOW_NEW, false, false}, {ID_WINDOW_CASCADE, false, false},
            {ID_FILE_EXPORT_IMAGE, false, false},
        });
    }

    // A menu shows the state of the moment it opens, not that of the last idle time.
    // The entries of a circuit window's own menu have prompts, shown in the status bar while
    // one is highlighted.
    void systemMenuPrompts() {
        AppSession app;
        QMenu* menu = app.Frames().front()->systemMenu();
        QVERIFY(menu);
        QStringList tips;
        std::vector<QAction*> entries;
        // Separators are skipped, so tips and entries share indices with expected.
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                tips.append(a->statusTip());
                entries.push_back(a);
            }
        const QStringList expected = {
            "Restaure la fenêtre à sa taille normale",
            "Modifie la position de la fenêtre",
            "Modifie la taille de la fenêtre",
            "Affiche la fenêtre sous forme d'icône",
            "Affiche la fenêtre en plein écran",
            "", // stay on top: no counterpart
            "Bascule vers la fenêtre de document suivante",
            "Bascule vers la fenêtre de document précédente",
            "Ferme la fenêtre active et propose l'enregistrement des documents",
        };
        QCOMPARE(tips, expected);
        // The menu must be open for setActiveAction to highlight an entry, and the status bar
        // shows the status tip of the highlighted entry.
        menu->popup(app.Frame()->mapToGlobal(QPoint(100, 100)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        menu->setActiveAction(entries[3]); // minimise: enabled in a maximised window
        QCOMPARE(app.Frame()->statusBar()->currentMessage(), expected[3]);
        menu->hide();
    }

    void menusRefreshWhenAboutToShow() {
        AppSession app;
        // The update runs with the circuit still empty, so Select all is off. The node is added
        // after that update, so only the aboutToShow signal of the Edit menu, at index 1 of
        // CircuitMenus, can turn Select all on.
        app.Frame()->UpdateCommandUI();
        QVERIFY(!app.Frame()->Action(ID_EDIT_SELECT_ALL)->isEnabled());
        app.Doc()->AddNode(MakeNode(Crossroad, 5, 5));
        QMenu* edit = app.Frame()->CircuitMenus().at(1);
        emit edit->aboutToShow();
        QVERIFY(app.Frame()->Action(ID_EDIT_SELECT_ALL)->isEnabled());
    }

    // Whatever its source, a command is carried out only when its update enables it.
    void disabledCommandIsNotCarriedOut() {
        AppSession app;
        QAction* pause = app.Frame()->Action(ID_SIM_PAUSE);
        // Triggering runs the command's update first. That update finds nothing to pause, so the
        // timer stays off and the action goes back to disabled. RouteCommand likewise returns
        // false for a command its update disables.
        pause->setEnabled(true); // stale state, as between two idle times
        pause->trigger();
        QVERIFY(!app.View()->Sim().m_timerActive);
        QVERIFY(!pause->isEnabled());
        QVERIFY(!app.Frame()->RouteCommand(ID_EDIT_CLEAR));
    }

    void shortcuts_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QKeySequence>("key");
        // Each row is named by the command id as a number. A default QKeyCombination stands for a
        // command with no key.
        const auto row = [](int id, QKeyCombination key) {
            QTest::newRow(qPrintable(QString::number(id))) << id << QKeySequence(key);
        };
        row(ID_EDIT_CLEAR, Qt::Key_Delete);
        row(ID_EDIT_SELECT_ALL, Qt::CTRL | Qt::Key_A);
        row(ID_EDIT_DESELECT, Qt::CTRL | Qt::Key_D);
        row(ID_FILE_NEW, Qt::CTRL | Qt::Key_N);
        row(ID_FILE_OPEN, Qt::CTRL | Qt::Key_O);
        row(ID_FILE_SAVE, Qt::CTRL | Qt::Key_S);
        row(ID_TOOL_TURN, Qt::Key_C);
        row(ID_TOOL_ROADEND, Qt::Key_F);
        row(ID_TOOL_STRAIGHT, Qt::Key_D);
        row(ID_TOOL_TJUNCTION, Qt::Key_T);
        row(ID_TOOL_CROSSROAD, Qt::Key_X);
        row(ID_TOOL_SELECT, Qt::Key_S);
        row(ID_ROTATE_RIGHT, Qt::Key_R);
        row(ID_NEXT_PANE, Qt::Key_F6);
        row(ID_PREV_PANE, Qt::SHIFT | Qt::Key_F6);
        row(ID_SIM_RUN, Qt::CTRL | Qt::Key_L);
        row(ID_SIM_ADD_OBSTACLE, Qt::Key_G);
        row(ID_SIM_PAUSE, Qt::CTRL | Qt::Key_P);
        row(ID_VIEW_GRID, Qt::CTRL | Qt::Key_G);
        row(ID_VIEW_ZOOMIN, Qt::KeypadModifier | Qt::Key_Plus);
        row(ID_VIEW_ZOOMOUT, Qt::KeypadModifier | Qt::Key_Minus);
        row(ID_TOOL_HAND, Qt::Key_M);
        row(ID_ROTATE_LEFT, QKeyCombination());
        row(ID_VIEW_ERRORS, Qt::CTRL | Qt::Key_E);
        row(ID_EDIT_UNDO, Qt::CTRL | Qt::Key_Z);
        row(ID_EDIT_CUT, Qt::CTRL | Qt::Key_X);
        row(ID_EDIT_COPY, Qt::CTRL | Qt::Key_C);
        row(ID_EDIT_PASTE, Qt::CTRL | Qt::Key_V);
        row(ID_EDIT_DUPLICATE, Qt::CTRL | Qt::Key_U);
        row(ID_VIEW_NEXT_ERROR, Qt::Key_F8);
        row(ID_VIEW_PREV_ERROR, Qt::SHIFT | Qt::Key_F8);
        row(ID_SIM_STEP, Qt::Key_F7);
        row(ID_SIM_STEP_BACK, Qt::SHIFT | Qt::Key_F7);
        row(ID_SIM_RUN_UNTIL, Qt::CTRL | Qt::Key_F7);
        row(ID_SIM_RESET, QKeyCombination());
    }

    // Two commands on one key would leave the key to chance; two items of the Simulation menu on
    // one mnemonic letter would make the letter pick the first of them.
    void noKeyOrMnemonicServesTwice() {
        // Maps each combined key to the first command that used it. emplace returns false in
        // .second on a repeat, and keys[...] then names that first owner. Entries whose key is
        // Key_unknown or combines to 0 have no key and are skipped, and both key and altKey of
        // each command are checked.
        std::map<int, int> keys;
        for (const CommandInfo& c : Commands())
            for (const QKeyCombination key : {c.key, c.altKey}) {
                if (key.key() == Qt::Key_unknown || key.toCombined() == 0)
                    continue;
                QVERIFY2(keys.emplace(key.toCombined(), c.id).second,
                         qPrintable(QStringLiteral("%1 and %2 share a key")
                                        .arg(keys[key.toCombined()])
                                        .arg(c.id)));
            }
        AppSession app;
        QMenu* simulation = nullptr;
        // The Simulation menu is found by its title text, with its ampersand, on the menu bar of a
        // session that has a circuit window.
        for (QAction* a : app.Frame()->menuBar()->actions())
            if (a->menu() != nullptr && a->text() == QStringLiteral("&Simulation"))
                simulation = a->menu();
        QVERIFY(simulation != nullptr);
        QStringList letters;
        for (QAction* a : simulation->actions()) {
            // The letter is the character after the first ampersand of the text before the tab,
            // lowercased so "&S" and "&s" collide. For example, "Pa&s à pas\tF7" gives "Pa&s à
            // pas", the ampersand at index 2, and the letter "s". Separators have no ampersand,
            // and a trailing ampersand has no letter, so both are skipped.
            const QString text = a->text().section(u'\t', 0, 0);
            const qsizetype amp = text.indexOf(u'&');
            if (amp < 0 || amp + 1 >= text.size())
                continue;
            const QString letter = text.mid(amp + 1, 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(letter));
            letters << letter;
        }
    }

    void shortcuts() {
        QFETCH(int, id);
        QFETCH(QKeySequence, key);
        AppSession app;
        // Keypad keys are matched by the frame itself (see keysReachTheActiveWindow).
        if (key[0].keyboardModifiers() & Qt::KeypadModifier)
            QCOMPARE(QKeySequence(FindCommand(id)->key), key);
        else if (key[0].key() == Qt::Key_unknown)
            QVERIFY(app.Frame()->Action(id)->shortcut().isEmpty());
        else
            QCOMPARE(app.Frame()->Action(id)->shortcut(), key);
    }

    // Letters choose tools without a modifier; M chooses the hand, Ctrl+E turns the errors off.
    void keysReachTheActiveWindow() {
        // Keys go to the view's viewport, so the frame must be active and the keys must travel up
        // from the view. Plus without the keypad modifier leaves the cell size at 36. Two keypad
        // minus presses then bring it to 28.
        AppSession app;
        app.Frame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.Frame()));
        QWidget* view = app.View()->viewport();
        QTest::keyClick(view, Qt::Key_F);
        QCOMPARE(theApp->EditTools().currentTool, int{ID_TOOL_ROADEND});
        QTest::keyClick(view, Qt::Key_M);
        QCOMPARE(theApp->EditTools().currentTool, int{ID_TOOL_HAND});
        QTest::keyClick(view, Qt::Key_X);
        QCOMPARE(theApp->EditTools().currentTool, int{ID_TOOL_CROSSROAD});
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(!app.View()->m_showErrors);
        QTest::keyClick(view, Qt::Key_Plus, Qt::KeypadModifier);
        QCOMPARE(app.View()->m_cellSize, 36);
        QTest::keyClick(view, Qt::Key_Plus);
        QCOMPARE(app.View()->m_cellSize, 36);
        QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);
        QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(app.View()->m_cellSize, 28);
    }

    void toolbarLayoutAndTips() {
        AppSession app;
        // expected uses 0 for each separator. The size check comes first, so indexing expected by
        // each entry's position stays in range.
        const QList<QAction*> entries = app.Frame()->ToolBar()->actions();
        // 0: a separator.
        const int expected[] = {
            ID_FILE_NEW,        ID_FILE_OPEN,    ID_FILE_SAVE,    0,
            ID_EDIT_CUT,        ID_EDIT_COPY,    ID_EDIT_PASTE,   0,
            ID_EDIT_UNDO,       ID_EDIT_REDO,    0,
            ID_VIEW_PROPERTIES, ID_VIEW_GRID,    ID_VIEW_ERRORS,  ID_VIEW_ZOOMIN,
            ID_VIEW_ZOOMOUT,    0,               ID_TOOL_HAND,    ID_TOOL_SELECT,
            ID_TOOL_ROADEND,    ID_TOOL_TURN,    ID_TOOL_TJUNCTION, ID_TOOL_CROSSROAD,
            ID_TOOL_STRAIGHT,   0,               ID_ROTATE_LEFT,  ID_ROTATE_RIGHT,
            ID_EDIT_CLEAR,      0,               ID_SIM_RUN,      ID_SIM_PAUSE,
            ID_SIM_STEP_BACK,   ID_SIM_STEP,     ID_SIM_RUN_UNTIL, ID_SIM_RESET,
            ID_SIM_ADD_OBSTACLE, 0,              ID_LOG_ENABLE,   ID_LOG_FILE,
            0,                  ID_APP_EXIT,     ID_APP_ABOUT,
        };
        QCOMPARE(entries.size(), qsizetype(std::size(expected)));
        QStringList icons;
        for (int i = 0; i < entries.size(); ++i) {
            const int id = expected[i];
            QCOMPARE(entries[i]->isSeparator(), id == 0);
            if (id == 0)
                continue;
            // Each button uses the frame's own action for that id, so the button and the menu
            // share one enabled and checked state.
            QCOMPARE(entries[i], app.Frame()->Action(id));
            QVERIFY(!entries[i]->icon().pixmap(16, 16).isNull());
            // Icon names come from the command table. removeDuplicates shrinking the list would
            // mean two buttons share one icon.
            icons << QString::fromUtf8(FindCommand(id)->icon);
        }
        // Every button has a picture of its own.
        const qsizetype buttons = icons.size();
        icons.removeDuplicates();
        QCOMPARE(icons.size(), buttons);

        QAction* zoomOut = app.Frame()->Action(ID_VIEW_ZOOMOUT);
        // The zoom-out status tip holds the prompt, then a tab, then the short name. For
        // ID_LOG_ENABLE, the tooltip holds the long text and the status tip the short one.
        QCOMPARE(zoomOut->statusTip(), QStringLiteral("Diminue le facteur de zoom\tDézoomer"));
        QCOMPARE(app.Frame()->Action(ID_LOG_ENABLE)->toolTip(),
                 QStringLiteral("Active l'enregistrement du journal d'activité"));
        QCOMPARE(app.Frame()->Action(ID_LOG_ENABLE)->statusTip(), QStringLiteral("Journal"));

        // The frame is shown so the toolbar has buttons for widgetForAction and can handle tooltip
        // events.
        app.Frame()->show();
        QWidget* zoomOutButton = app.Frame()->ToolBar()->widgetForAction(zoomOut);
        QWidget* zoomInButton =
            app.Frame()->ToolBar()->widgetForAction(app.Frame()->Action(ID_VIEW_ZOOMIN));
        // Hides any open tip, sends the button a tooltip help event at (4, 4), and returns the
        // tip's text if one appeared, or an empty string.
        const auto showsTip = [](QWidget* button) {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
            QCoreApplication::sendEvent(button, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // Zoom out first: a tip once shown takes a while to go.
        QCOMPARE(showsTip(zoomOutButton), QString());
        QCOMPARE(showsTip(zoomInButton), QStringLiteral("Zoomer"));
        QToolTip::hideText();
    }
};

// Registers MenuTest with the app test registry at program start.
static RegisterAppTest<MenuTest> s_register;
#include "MenuTest.moc"
