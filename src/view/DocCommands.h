#pragma once

#include "model/DocEdit.h"
#include "view/CmdTarget.h"

#include <QUndoStack>

#include <memory>

class CDoc;
struct CEditTools;

struct GridSizeRequest {
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
};

// What a document's commands need from the user interface.
class IDocUi {
public:
    virtual ~IDocUi() = default;
    // The grid size dialog: false when cancelled, else the accepted size in `request`.
    virtual bool AskGridSize(GridSizeRequest& request) = 0;
    virtual void ShowError(const char* message) = 0;
};

// The document's stage of the command route: selection, deletion, tools, grid size, undo and
// redo. It keeps the document's undo stack: every change the document makes arrives here as a
// reversible edit, already applied, and the stack's clean state drives the modified mark.
class CDocCommands : public CCmdTarget, public IEditListener {
public:
    // `tools` is the application's: the tool commands change its current tool.
    CDocCommands(CDoc& doc, CEditTools& tools, IDocUi* ui = nullptr);
    ~CDocCommands() override;
    CDocCommands(const CDocCommands&) = delete;
    CDocCommands& operator=(const CDocCommands&) = delete;

    CDoc& Document() { return m_doc; }
    QUndoStack& UndoStack() { return m_undoStack; }
    // The document was saved: this is its clean state.
    void MarkClean() { m_undoStack.setClean(); }

    void OnTool(int id);
    void OnGridSize();
    void OnEditUndo();
    void OnEditRedo();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // IEditListener
    void OnEdit(std::unique_ptr<CDocEdit> edit) override;

private:
    CDoc& m_doc;
    CEditTools& m_tools;
    IDocUi* m_ui;
    QUndoStack m_undoStack;
};
