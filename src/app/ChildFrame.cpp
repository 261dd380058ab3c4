#include "app/ChildFrame.h"

#include "app/App.h"
#include "app/CommandTable.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "view/CommandIds.h"
#include "view/GraphView.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMenu>
#include <QStatusTipEvent>

namespace {

// The prompts of the window menu's entries, in the order the menu holds them.
constexpr const char* SystemMenuPrompts[] = {
    QT_TRANSLATE_NOOP("Trafilane", "Restaure la fenêtre à sa taille normale"), // restore
    QT_TRANSLATE_NOOP("Trafilane", "Modifie la position de la fenêtre"),       // move
    QT_TRANSLATE_NOOP("Trafilane", "Modifie la taille de la fenêtre"),         // size
    QT_TRANSLATE_NOOP("Trafilane", "Affiche la fenêtre sous forme d'icône"),   // minimise
    QT_TRANSLATE_NOOP("Trafilane", "Affiche la fenêtre en plein écran"),       // maximise
};
constexpr const char* CloseWindowPrompt = QT_TRANSLATE_NOOP(
    "Trafilane", "Ferme la fenêtre active et propose l'enregistrement des documents");

// A menu that pops up on its own sends the prompts of its entries to itself: they are passed on
// to the main window's status bar.
class CStatusTipRelay : public QObject {
public:
    CStatusTipRelay(QObject* parent, QWidget* target) : QObject(parent), m_target(target) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StatusTip && m_target != nullptr && m_target->window() != watched) {
            QStatusTipEvent tip(static_cast<QStatusTipEvent*>(event)->tip());
            QCoreApplication::sendEvent(m_target->window(), &tip);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_target;
};

} // namespace

CChildFrame::CChildFrame(CDoc* doc, QWidget* parent)
    : QMdiSubWindow(parent), m_doc(doc) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/circuit.svg")));
    // Each window simulates with a random source of its own.
    m_view = new CGraphView(doc, theApp->EditTools(), this);
    setWidget(m_view);
    connect(m_view, &CGraphView::documentStateChanged, this,
            [this] { theApp->DocTemplate().UpdateFrameTitles(m_doc); });
    // The seed shows in the caption from the start of a run to its stop.
    connect(m_view, &CGraphView::simulationChanged, this, [this] {
        if (RunCaption() != m_runCaption)
            theApp->DocTemplate().UpdateFrameTitles(m_doc);
    });
    SetUpSystemMenu();
}

QString CChildFrame::RunCaption() const {
    if (m_view == nullptr || !m_view->Sim().m_running)
        return {};
    const std::optional<std::uint32_t> seed = m_view->Sim().ShownSeed();
    return seed ? TrText(QT_TRANSLATE_NOOP("Trafilane", " (graine %1)")).arg(*seed) : QString();
}

// The window menu: prompts for its entries, and the next and previous windows as the
// window menus of other circuit editors offer them.
void CChildFrame::SetUpSystemMenu() {
    QMenu* menu = systemMenu();
    if (menu == nullptr)
        return;
    QAction* close = nullptr;
    std::size_t n = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (n < std::size(SystemMenuPrompts))
            a->setStatusTip(TrText(SystemMenuPrompts[n]));
        close = a; // the last entry
        ++n;
    }
    if (close == nullptr)
        return;
    close->setStatusTip(TrText(CloseWindowPrompt));
    QAction* next = new QAction(TrText(QT_TRANSLATE_NOOP("Trafilane", "Fenêtre sui&vante")), menu);
    next->setStatusTip(
        TrText(QT_TRANSLATE_NOOP("Trafilane", "Bascule vers la fenêtre de document suivante")));
    connect(next, &QAction::triggered, this, [this] {
        if (mdiArea() != nullptr)
            mdiArea()->activateNextSubWindow();
    });
    QAction* previous =
        new QAction(TrText(QT_TRANSLATE_NOOP("Trafilane", "Fenêtre &précédente")), menu);
    previous->setStatusTip(TrText(
        QT_TRANSLATE_NOOP("Trafilane", "Bascule vers la fenêtre de document précédente")));
    connect(previous, &QAction::triggered, this, [this] {
        if (mdiArea() != nullptr)
            mdiArea()->activatePreviousSubWindow();
    });
    menu->insertActions(close, {next, previous});
    menu->insertSeparator(close);
    menu->installEventFilter(new CStatusTipRelay(menu, this));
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
