#pragma once

#include "view/CmdTarget.h"

#include <QMdiSubWindow>

class CDoc;
class CGraphView;

// One circuit window: a view onto a document, opened maximised, its caption carrying the
// document's title. Carries the document's file commands (save, save as, close).
class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CChildFrame(CDoc* doc, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CGraphView* GetActiveView() const { return m_view; }
    CDoc* GetDocument() const { return m_doc; }
    // True from the moment the window has agreed to close.
    bool IsClosed() const { return m_closed; }
    // Closes without asking to save (the question was asked for the whole document).
    void CloseWithoutAsking();

    // What the caption shows after the document's title: the seed of the run, while one runs.
    QString RunCaption() const;
    // The same, remembered as the one the caption shows.
    QString TakeRunCaption() { return m_runCaption = RunCaption(); }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Destroy();
    void SetUpSystemMenu();

    CDoc* m_doc;
    CGraphView* m_view = nullptr;
    bool m_closed = false;
    bool m_askToSave = true;
    QString m_runCaption; // as last shown
};
