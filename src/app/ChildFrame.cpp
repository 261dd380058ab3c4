#include "app/ChildFrame.h"

#include "app/App.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "model/CommandIds.h"
#include "view/GraphView.h"

#include <QCloseEvent>
#include <QIcon>

CChildFrame::CChildFrame(CDoc* doc, QWidget* parent)
    : QMdiSubWindow(parent), m_doc(doc) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/circuit.svg")));
    // Each window simulates with a random source of its own.
    m_view = new CGraphView(doc, this);
    setWidget(m_view);
    connect(m_view, &CGraphView::documentStateChanged, this,
            [this] { theApp->DocTemplate().UpdateFrameTitles(m_doc); });
    // The seed shows in the caption from the start of a run to its stop.
    connect(m_view, &CGraphView::simulationChanged, this, [this] {
        if (RunCaption() != m_runCaption)
            theApp->DocTemplate().UpdateFrameTitles(m_doc);
    });
}

QString CChildFrame::RunCaption() const {
    if (m_view == nullptr || !m_view->Sim().m_running)
        return {};
    const std::optional<std::uint32_t> seed = m_view->Sim().ShownSeed();
    return seed ? QStringLiteral(" (graine %1)").arg(*seed) : QString();
}

CChildFrame::~CChildFrame() { Destroy(); }

void CChildFrame::CloseWithoutAsking() {
    m_askToSave = false;
    close();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_closed) {
        event->accept();
        return;
    }
    CDocTemplate& docTemplate = theApp->DocTemplate();
    const bool lastFrame = docTemplate.FramesOf(m_doc).size() <= 1;
    if (m_askToSave && lastFrame && !docTemplate.SaveModified(m_doc)) {
        m_askToSave = true;
        event->ignore();
        return;
    }
    event->accept();
    Destroy();
}

// The view goes first (it detaches from the document), then the document if this was its last
// window. The frame itself is deleted later by Qt.
void CChildFrame::Destroy() {
    if (m_closed)
        return;
    m_closed = true;
    if (theApp != nullptr && theApp->MainFrame() != nullptr)
        theApp->MainFrame()->OnFrameClosing(this);
    delete m_view;
    m_view = nullptr;
    if (theApp != nullptr && theApp->MainFrame() != nullptr)
        theApp->DocTemplate().OnFrameClosed(m_doc);
}

bool CChildFrame::OnCommand(int id) {
    CDocTemplate& docTemplate = theApp->DocTemplate();
    switch (id) {
    case ID_FILE_SAVE: docTemplate.DoFileSave(m_doc); return true;
    case ID_FILE_SAVE_AS: docTemplate.DoSave(m_doc, true); return true;
    case ID_FILE_CLOSE: docTemplate.OnFileClose(m_doc); return true;
    default: return false;
    }
}

bool CChildFrame::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_CLOSE: ui.Enable(true); return true;
    default: return false;
    }
}
