/*
 * Tests CDocCommands, which sits between a CDoc, the CEditTools and an optional IDocUi. It covers
 * which commands are enabled and how they are labelled, as reported through CCmdUI by
 * OnUpdateCommand. It also covers the tool radio group, the grid-size dialog and how the undo
 * stack drives the modified mark. The helpers read command state, and FakeDocUi records what the
 * grid-size dialog is asked and answers with preset values.
 */
#include "support/ModelFixtures.h"
#include "view/ViewFixture.h"
#include "view/ViewTestRegistry.h"

#include <QObject>
#include <QTest>

namespace {

// A command that OnUpdateCommand does not handle counts as disabled.
bool Enabled(CDocCommands& commands, int id) {
    CCmdUI ui(id);
    if (!commands.OnUpdateCommand(ui))
        return false;
    return ui.m_enabled;
}

// Whether the command was handled is ignored here; the label is whatever m_text holds afterwards.
std::string Text(CDocCommands& commands, int id) {
    CCmdUI ui(id);
    commands.OnUpdateCommand(ui);
    return ui.m_text;
}

class FakeDocUi : public IDocUi {
public:
    // The request is stored before the refusal check, so a test can see what was offered even when
    // the dialog is cancelled.
    bool AskGridSize(GridSizeRequest& r) override {
        asked = r;
        if (!accept)
            return false;
        r.width = width;
        r.height = height;
        return true;
    }
    // Only the last error is kept; an empty string means none was shown.
    void ShowError(const char* message) override { error = message; }
    GridSizeRequest asked;
    bool accept = true;
    int width = 0, height = 0;
    std::string error;
};

} // namespace

class DocCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Selection commands follow the selection; the tools are radio items; a node tool clears
    // the selection.
    void selectionCommandsAndTools() {
        CDoc doc;
        CEditTools tools;
        CDocCommands commands(doc, tools);
        // With no nodes, select-all and clear are disabled, while grid size is enabled even on an
        // empty document.
        QVERIFY(!Enabled(commands, ID_EDIT_SELECT_ALL));
        QVERIFY(!Enabled(commands, ID_EDIT_CLEAR));
        QVERIFY(Enabled(commands, ID_GRID_SIZE));
        doc.AddNode(MakeNode(RoadEnd, 1, 1));
        // Clearing the flag here shows that selecting all does not mark the circuit modified.
        doc.SetModifiedFlag(false);
        QVERIFY(Enabled(commands, ID_EDIT_SELECT_ALL));
        commands.OnCommand(ID_EDIT_SELECT_ALL);
        QVERIFY(Enabled(commands, ID_EDIT_CLEAR));
        QVERIFY(Enabled(commands, ID_EDIT_DESELECT));
        QVERIFY(!doc.IsModified());

        // The hand tool keeps the selection, but a node tool such as the crossroad clears it.
        commands.OnCommand(ID_TOOL_HAND);
        QCOMPARE(tools.currentTool, int{ID_TOOL_HAND});
        QVERIFY(doc.HasSelection());
        commands.OnCommand(ID_TOOL_CROSSROAD);
        QVERIFY(!doc.HasSelection());
        // Tool items report themselves as radio items, and only the current tool is checked.
        CCmdUI radio(ID_TOOL_CROSSROAD);
        commands.OnUpdateCommand(radio);
        QVERIFY(radio.m_checked && radio.m_radio);
        CCmdUI other(ID_TOOL_TURN);
        commands.OnUpdateCommand(other);
        QVERIFY(!other.m_checked);
    }

    // The dialog is offered the nodes' extent; a resize is one step that undoes.
    void gridSizeCommand() {
        CDoc doc;
        FakeDocUi ui;
        CEditTools tools;
        CDocCommands commands(doc, tools, &ui);
        doc.AddNode(MakeNode(Crossroad, 10, 12));
        // MarkClean records this state as saved, so later checks of IsModified compare against it.
        commands.MarkClean();

        ui.accept = false;
        commands.OnCommand(ID_GRID_SIZE);
        // The offered width is the current grid's 20. The minimums are the crossroad's cell plus
        // its 3-cell box: 10 + 3 = 13 and 12 + 3 = 15.
        QCOMPARE(ui.asked.width, 20);
        QCOMPARE(ui.asked.minWidth, 13);
        QCOMPARE(ui.asked.minHeight, 15);
        // A cancelled dialog leaves the document untouched.
        QVERIFY(!doc.IsModified());

        ui.accept = true;
        ui.width = 40;
        ui.height = 15;
        commands.OnCommand(ID_GRID_SIZE);
        QCOMPARE((Size{doc.m_width, doc.m_height}), (Size{40, 15}));
        QVERIFY(doc.IsModified());
        QVERIFY(ui.error.empty());
        QCOMPARE(Text(commands, ID_EDIT_UNDO), std::string("&Annuler Taille de la grille\tCtrl+Z"));
        commands.OnCommand(ID_EDIT_UNDO);
        // Undo restores the 20 x 20 grid, and being back at the clean mark clears the modified
        // flag.
        QCOMPARE((Size{doc.m_width, doc.m_height}), (Size{20, 20}));
        QVERIFY(!doc.IsModified());
    }

    // The modified mark follows the stack: back at the saved state the circuit is unmodified,
    // and a save marks the state it saved.
    void modifiedMarkFollowsTheStack() {
        CDoc doc;
        CEditTools tools;
        CDocCommands commands(doc, tools);
        QVERIFY(!Enabled(commands, ID_EDIT_UNDO));
        // With nothing to undo, the label carries no step name.
        QCOMPARE(Text(commands, ID_EDIT_UNDO), std::string("&Annuler\tCtrl+Z"));
        doc.AddNode(MakeNode(RoadEnd, 1, 1));
        doc.AddNode(MakeNode(RoadEnd, 3, 1));
        QVERIFY(doc.IsModified());
        // Each AddNode is its own step, so two undos empty the document and return to the initial
        // clean state.
        commands.OnCommand(ID_EDIT_UNDO);
        commands.OnCommand(ID_EDIT_UNDO);
        QVERIFY(!doc.IsModified());
        QVERIFY(doc.m_nodes.empty());
        QVERIFY(!Enabled(commands, ID_EDIT_UNDO));
        QCOMPARE(Text(commands, ID_EDIT_REDO), std::string("&Rétablir Ajout\tCtrl+Y"));
        commands.OnCommand(ID_EDIT_REDO);
        QVERIFY(doc.IsModified());
        // The clean mark moves to the current position, so stepping away from it in either
        // direction marks the circuit modified again.
        commands.MarkClean(); // saved here
        QVERIFY(!doc.IsModified());
        commands.OnCommand(ID_EDIT_UNDO);
        QVERIFY(doc.IsModified());
        commands.OnCommand(ID_EDIT_REDO);
        QVERIFY(!doc.IsModified());
        QCOMPARE(doc.m_nodes.size(), std::size_t(1));
    }

    // One drag is one step however many cells it crossed; undoing it puts the nodes back.
    void oneDragIsOneStep() {
        ViewFixture f;
        const CNode* n = f.Add(RoadEnd, 2, 2, Right);
        f.doc.SelectNode(n, false);
        f.commands.MarkClean();
        const int before = f.commands.UndoStack().index();
        f.Drag(CellPoint(2, 2), CellPoint(6, 4));
        QCOMPARE((Point{f.doc.m_nodes[0]->m_x, f.doc.m_nodes[0]->m_y}), (Point{6, 4}));
        // However many cells the pointer crossed, the drag adds a single step.
        QCOMPARE(f.commands.UndoStack().index(), before + 1);
        QCOMPARE(Text(f.commands, ID_EDIT_UNDO), std::string("&Annuler Déplacement\tCtrl+Z"));
        f.commands.OnCommand(ID_EDIT_UNDO);
        QCOMPARE((Point{f.doc.m_nodes[0]->m_x, f.doc.m_nodes[0]->m_y}), (Point{2, 2}));
        QVERIFY(!f.doc.IsModified());

        // A second drag is a step of its own.
        f.Drag(CellPoint(2, 2), CellPoint(3, 2));
        f.Drag(CellPoint(3, 2), CellPoint(5, 2));
        // After the undo the index is back at before, so the two later drags count as two separate
        // steps.
        QCOMPARE(f.commands.UndoStack().index(), before + 2);
    }

    // Turning the T-junction preview with nothing selected is no change.
    void turningThePreviewIsNoChange() {
        ViewFixture f;
        f.commands.MarkClean();
        const int before = f.commands.UndoStack().index();
        f.Tool(ID_TOOL_TJUNCTION);
        // With nothing selected, the right button only turns the preview; the document and the
        // undo stack are untouched.
        QTest::mouseClick(f.Vp(), Qt::RightButton, {}, CellPoint(5, 5));
        QCOMPARE(f.view->Preview().m_orientation, 1);
        QVERIFY(!f.doc.IsModified());
        QCOMPARE(f.commands.UndoStack().index(), before);
    }
};

static RegisterViewTest<DocCommandsTest> registerDocCommandsTest;

#include "DocCommandsTest.moc"
