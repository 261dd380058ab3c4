#pragma once

#include "model/CmdTarget.h"
#include "model/DocObserver.h"
#include "model/Geometry.h"
#include "model/Node.h"
#include "sim/SimController.h"

#include <QAbstractScrollArea>

class CDoc;
class IRandomSource;

// The window onto a circuit: draws the network (or its running traffic), edits it with the
// current tool, and owns one simulation of its own. One per circuit window; several views may
// show one document.
class CGraphView : public QAbstractScrollArea,
                   public IDocObserver,
                   public ISimHost,
                   public CCmdTarget {
    Q_OBJECT
public:
    CGraphView(CDoc* doc, IRandomSource& random, QWidget* parent = nullptr);
    ~CGraphView() override;

    CDoc* GetDocument() const { return m_doc; }

    // Called by the shell when this view's window gains (true) or loses (false) activation.
    void OnActivateView(bool activate);

    // The view's command map (zoom, grid, errors, rotation, simulation, log).
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // Pixel of the whole grid picture under a point given in screen coordinates.
    Point ViewPixelFromGlobal(const QPoint& global) const;
    // Top-left view pixel shown in the window.
    Point ScrollPosition() const;

    CSimController& Sim() { return m_sim; }
    const CSimController& Sim() const { return m_sim; }

    int m_cellSize = 32;
    int m_unitSize = 16;
    bool m_showGrid = true;
    bool m_showErrors = true;
    int m_pixelWidth = 1;
    int m_pixelHeight = 1;

signals:
    // The document's modified flag, title or path changed: captions follow.
    void documentStateChanged();

protected:
    // IDocObserver
    void OnUpdate(int hint) override;
    void OnDocStateChanged() override;
    void OnNodesDeleting(const std::vector<const CNode*>& nodes) override;

    // ISimHost
    void SetTimer(int intervalMs) override;
    void KillTimer() override;
    void ShowMessage(int stringId) override;
    void RedrawNow() override;
    void RefreshStatusPanes() override;
    void RenderSimBackground() override;
    void ReportLogError(const std::string& message) override;

private:
    CDoc* m_doc = nullptr;
    CSimController m_sim;
    // Drawing, mouse handling and the preview node follow in the implementation.
};
