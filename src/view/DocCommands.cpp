/*
 * Links a document's edits to a QUndoStack and answers this stage's commands. The document hands
 * over each edit already applied. CEditCommand skips its first redo so the edit is not applied
 * twice; later undo and redo revert or reapply it and notify the document. OnCommand and
 * OnUpdateCommand return false for ids outside their switch and tool range, so the router can ask
 * the next stage.
 */
#include "view/DocCommands.h"

#include "model/Doc.h"
#include "model/NodeGroup.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GroupClipboard.h"

#include <QCoreApplication>
#include <QUndoCommand>

namespace {

// The names the document gives its edits, for the Edition menu's undo and redo items.
[[maybe_unused]] constexpr const char* EditNames[] = {
    QT_TRANSLATE_NOOP("Trafilane", "Ajout"),
    QT_TRANSLATE_NOOP("Trafilane", "Collage"),
    QT_TRANSLATE_NOOP("Trafilane", "Suppression"),
    QT_TRANSLATE_NOOP("Trafilane", "Déplacement"),
    QT_TRANSLATE_NOOP("Trafilane", "Rotation"),
    QT_TRANSLATE_NOOP("Trafilane", "Propriétés"),
    QT_TRANSLATE_NOOP("Trafilane", "Taille de la grille"),
};

// Uses the same context that the QT_TRANSLATE_NOOP marks in this file use, so the marked strings
// find their translations.
QString Tr(const char* text) {
    return QCoreApplication::translate("Trafilane", text);
}

// A document edit on the undo stack. The document has already applied it when it arrives, so
// the first redo, which the stack calls on push, does nothing.
class CEditCommand : public QUndoCommand {
public:
    // The undo and redo texts are the translated edit name. The command owns the edit.
    CEditCommand(CDoc& doc, std::unique_ptr<CDocEdit> edit)
        : QUndoCommand(Tr(edit->Name())), m_doc(doc), m_edit(std::move(edit)) {}

    void undo() override {
        m_edit->Revert(m_doc);
        m_doc.NotifyEdited(*m_edit);
    }
    void redo() override {
        // m_applied is true only until the redo that push makes. Every later redo applies the edit
        // again.
        if (m_applied) {
            m_applied = false;
            return;
        }
        m_edit->Apply(m_doc);
        m_doc.NotifyEdited(*m_edit);
    }
    // Every edit command reports id 1, so the stack offers each new one to mergeWith on the
    // previous one. The edit's MergeWith decides, and true makes the stack drop the new command.
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        return m_edit->MergeWith(*static_cast<const CEditCommand*>(other)->m_edit);
    }

private:
    CDoc& m_doc;
    std::unique_ptr<CDocEdit> m_edit;
    bool m_applied = true;
};

} // namespace

CDocCommands::CDocCommands(CDoc& doc, CEditTools& tools, IDocUi* ui)
    : m_doc(doc), m_tools(tools), m_ui(ui) {
    // The destructor clears the listener again, so the document holds no pointer to a destroyed
    // object.
    m_doc.SetEditListener(this);
    // The modified mark follows the stack: back at the saved state, the circuit is unmodified.
    QObject::connect(&m_undoStack, &QUndoStack::cleanChanged, &m_undoStack,
                     [this](bool clean) { m_doc.SetModifiedFlag(!clean); });
}

CDocCommands::~CDocCommands() { m_doc.SetEditListener(nullptr); }

void CDocCommands::OnEdit(std::unique_ptr<CDocEdit> edit) {
    // push calls redo at once, and here that only clears m_applied.
    m_undoStack.push(new CEditCommand(m_doc, std::move(edit)));
    // A step pushed while the stack stands at its clean state leaves the stack unclean but
    // the document may already say so: keep both in line.
    if (!m_undoStack.isClean())
        m_doc.SetModifiedFlag(true);
}

void CDocCommands::OnTool(int id) {
    // The tool is shared with every window; the document learns only whether it places nodes.
    m_tools.currentTool = id;
    m_doc.OnToolChanged(IsNodeTool(id));
}

void CDocCommands::OnGridSize() {
    const Size limits = m_doc.GetGridSizeLimits();
    GridSizeRequest request{m_doc.m_width, m_doc.m_height, limits.cx, limits.cy};
    // Without a UI, or when the dialog is cancelled, the grid keeps its size.
    if (m_ui == nullptr || !m_ui->AskGridSize(request))
        return;
    if (!m_doc.ResizeGrid(request.width, request.height))
        m_ui->ShowError(
            QT_TRANSLATE_NOOP("Trafilane", "Impossible de créer une grille de cette taille."));
}

void CDocCommands::OnEditUndo() { m_undoStack.undo(); }

void CDocCommands::OnEditRedo() { m_undoStack.redo(); }

bool CDocCommands::OnCommand(int id) {
    switch (id) {
    case ID_EDIT_CLEAR: m_doc.DeleteSelection(); return true;
    case ID_EDIT_SELECT_ALL: m_doc.SetAllSelected(Selected); return true;
    case ID_EDIT_DESELECT: m_doc.SetAllSelected(Unselected); return true;
    case ID_EDIT_UNDO: OnEditUndo(); return true;
    case ID_EDIT_COPY: PutGroupOnClipboard(CopySelection(m_doc)); return true;
    case ID_EDIT_CUT:
        // Cut is a copy followed by a deletion, so the clipboard holds the nodes before they go.
        PutGroupOnClipboard(CopySelection(m_doc));
        m_doc.DeleteSelection();
        return true;
    case ID_EDIT_REDO: OnEditRedo(); return true;
    case ID_GRID_SIZE: OnGridSize(); return true;
    default:
        // Tool ids form one range, inclusive at both ends. Any id within it selects that tool.
        if (id >= ID_TOOL_HAND && id <= ID_TOOL_STRAIGHT) {
            OnTool(id);
            return true;
        }
        return false;
    }
}

bool CDocCommands::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_EDIT_CLEAR:
    case ID_EDIT_COPY:
    case ID_EDIT_CUT:
    case ID_EDIT_DESELECT: ui.Enable(m_doc.HasSelection()); return true;
    case ID_EDIT_SELECT_ALL: ui.Enable(!m_doc.m_nodes.empty()); return true;
    case ID_GRID_SIZE: ui.Enable(true); return true;
    case ID_EDIT_UNDO:
        ui.Enable(m_undoStack.canUndo());
        // Names the edit that undo would revert. The text after the tab is the shortcut shown in
        // the menu.
        ui.SetText((m_undoStack.canUndo()
                        ? Tr(QT_TRANSLATE_NOOP("Trafilane", "&Annuler %1\tCtrl+Z"))
                              .arg(m_undoStack.undoText())
                        : Tr(QT_TRANSLATE_NOOP("Trafilane", "&Annuler\tCtrl+Z")))
                       .toStdString());
        return true;
    case ID_EDIT_REDO:
        ui.Enable(m_undoStack.canRedo());
        ui.SetText((m_undoStack.canRedo()
                        ? Tr(QT_TRANSLATE_NOOP("Trafilane", "&Rétablir %1\tCtrl+Y"))
                              .arg(m_undoStack.redoText())
                        : Tr(QT_TRANSLATE_NOOP("Trafilane", "&Rétablir\tCtrl+Y")))
                       .toStdString());
        return true;
    default:
        if (ui.m_nID >= ID_TOOL_HAND && ui.m_nID <= ID_TOOL_STRAIGHT) {
            // Only the current tool gets the radio mark; every other tool id gets it cleared.
            ui.SetRadio(ui.m_nID == m_tools.currentTool);
            return true;
        }
        return false;
    }
}
