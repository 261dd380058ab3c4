/*
 * Keeps the open circuit documents and, beside each one, its command object with its undo stack,
 * both owned here and keyed by the document's pointer. Documents come from OpenDocumentFile or
 * OpenRecovered, are registered by AddDocument, which puts the undo stack into the main frame's
 * undo group, and then get a first window from CreateNewFrame. Saving runs SaveModified,
 * DoFileSave, DoSave; only a successful write marks the undo stack clean, drops the recovery copy
 * and refreshes the recent files and captions. A document is destroyed only in OnFrameClosed, once
 * FramesOf finds no open window left for it.
 */
#include "app/DocTemplate.h"

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/RecoveryFiles.h"
#include "app/UserPrompts.h"
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "view/DocCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUndoGroup>

#include <algorithm>

namespace {

// Documents hold their path as an 8-bit string in the file system's name encoding; these two
// convert at the boundary so names with non-ASCII characters survive the round trip.
std::string EncodePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
QString DecodePath(const std::string& path) { return QFile::decodeName(path.c_str()); }

// canonicalFilePath resolves links and ".." but is empty for a file that does not exist, so the
// absolute path is the fallback and an unsaved or deleted path can still be compared.
QString CanonicalOrAbsolute(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

CDocTemplate::CDocTemplate() = default;

CDocTemplate::~CDocTemplate() = default;

// For an empty path the counter rises before the title is built, so the first new circuit is the
// base-name field followed by 1, e.g. "Trafilane1", and the next "Trafilane2".
CDoc* CDocTemplate::OpenDocumentFile(const QString& path) {
    auto doc = std::make_unique<CDoc>();
    if (path.isEmpty()) {
        doc->OnNewDocument();
        ++m_untitledCount;
        doc->SetTitle((GetDocString(DocBaseName) + QString::number(m_untitledCount)).toStdString());
    } else {
        // Made absolute first so the duplicate check and the recent-file list both see one
        // spelling of the path.
        const QString full = QFileInfo(path).absoluteFilePath();
        // A circuit already open is returned as is and its first open window is activated; the
        // document made above is simply discarded.
        if (CDoc* open = FindOpenDocument(full)) {
            const std::vector<CChildFrame*> frames = FramesOf(open);
            if (!frames.empty())
                theApp->MainFrame()->ActivateFrame(frames.front());
            return open;
        }
        std::string error;
        // On failure nothing has been registered yet, so dropping the unique_ptr is the whole
        // cleanup.
        if (!doc->OnOpenDocument(EncodePath(full), error, theApp->UiLanguage())) {
            theApp->Prompts().ShowMessage(
                theApp->MainFrame(),
                TrText(QT_TRANSLATE_NOOP("Trafilane", "Impossible d'ouvrir le fichier « %1 ».\n%2"))
                    .arg(QDir::toNativeSeparators(full), QString::fromUtf8(error)));
            // A recent file that cannot be opened leaves the list.
            CRecentFileList& recent = theApp->RecentFiles();
            // The list is searched for the exact absolute path; an entry spelled another way stays
            // in the list.
            if (const qsizetype i = recent.Files().indexOf(full); i >= 0) {
                recent.Remove(static_cast<int>(i));
                recent.Save();
            }
            return nullptr;
        }
        SetTitleFromPath(doc.get());
        theApp->RecentFiles().Add(full);
        theApp->RecentFiles().Save();
    }
    // The raw pointer is taken before the move, because AddDocument empties the unique_ptr.
    CDoc* added = doc.get();
    AddDocument(std::move(doc));
    CreateNewFrame(added);
    return added;
}

// The copy is read into a fresh new document; the read's error text is the starting message, so a
// failure of either ReadCircuitFile or LoadFrom is reported with its reason.
CDoc* CDocTemplate::OpenRecovered(const QString& copy, const QString& originalPath, const QString& title) {
    auto doc = std::make_unique<CDoc>();
    doc->OnNewDocument();
    const CircuitReadResult read = ReadCircuitFile(EncodePath(copy), theApp->UiLanguage());
    std::string error = read.error;
    if (!read.ok || !doc->LoadFrom(read.data, error, theApp->UiLanguage())) {
        theApp->Prompts().ShowMessage(
            theApp->MainFrame(),
            TrText(QT_TRANSLATE_NOOP("Trafilane", "Impossible de récupérer %1.\n%2"))
                .arg(title, QString::fromUtf8(error)));
        return nullptr;
    }
    // Three titles: an original path that is not open is taken over, so a save writes back to it;
    // an original already open gives "<title> (récupéré)" with no path, so a save asks for a name;
    // no original gives a numbered untitled name.
    if (!originalPath.isEmpty() && FindOpenDocument(originalPath) == nullptr) {
        doc->SetPathName(EncodePath(originalPath));
        SetTitleFromPath(doc.get());
    } else if (!originalPath.isEmpty()) {
        const QString recovered = TrText(QT_TRANSLATE_NOOP("Trafilane", "%1 (récupéré)"));
        doc->SetTitle(recovered.arg(title).toStdString());
    } else {
        ++m_untitledCount;
        doc->SetTitle((GetDocString(DocBaseName) + QString::number(m_untitledCount)).toStdString());
    }
    // Marked modified so that closing asks whether to keep the recovered content.
    doc->SetModifiedFlag(true);
    CDoc* added = doc.get();
    AddDocument(std::move(doc));
    CreateNewFrame(added);
    return added;
}

// The command object is built on the document and stored under its pointer; its undo stack joins
// the group only when a main frame exists.
void CDocTemplate::AddDocument(std::unique_ptr<CDoc> doc) {
    doc->SetSelectionListener(theApp);
    auto commands = std::make_unique<CDocCommands>(*doc, theApp->EditTools(), theApp);
    if (theApp->MainFrame() != nullptr)
        theApp->MainFrame()->UndoGroup().addStack(&commands->UndoStack());
    m_commands[doc.get()] = std::move(commands);
    m_docs.push_back(std::move(doc));
}

CDocCommands* CDocTemplate::CommandsOf(const CDoc* doc) const {
    const auto it = m_commands.find(doc);
    return it != m_commands.end() ? it->second.get() : nullptr;
}

CChildFrame* CDocTemplate::CreateNewFrame(CDoc* doc) {
    auto* frame = new CChildFrame(doc);
    theApp->MainFrame()->AddChildFrame(frame);
    UpdateFrameTitles(doc);
    return frame;
}

void CDocTemplate::SetTitleFromPath(CDoc* doc) {
    doc->SetTitle(QFileInfo(DecodePath(doc->GetPathName())).fileName().toStdString());
}

// Yes returns what DoFileSave returns, so a failed save or a cancelled name dialog stops the
// caller just as Cancel does.
bool CDocTemplate::SaveModified(CDoc* doc) {
    if (!doc->IsModified())
        return true;
    switch (theApp->Prompts().AskSaveChanges(theApp->MainFrame(),
                                             QString::fromStdString(doc->GetTitle()))) {
    case IUserPrompts::SaveAnswer::Yes: return DoFileSave(doc);
    case IUserPrompts::SaveAnswer::No: return true;
    case IUserPrompts::SaveAnswer::Cancel: break;
    }
    return false;
}

// std::all_of stops at the first false, so documents after a cancelled one are not asked.
bool CDocTemplate::SaveAllModified() {
    // Copy: answering may not close anything, but keep the loop independent of the list.
    std::vector<CDoc*> docs;
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    return std::all_of(docs.begin(), docs.end(), [this](CDoc* d) { return SaveModified(d); });
}

// A document that has never been saved always goes through the name dialog.
bool CDocTemplate::DoFileSave(CDoc* doc) { return DoSave(doc, doc->GetPathName().empty()); }

bool CDocTemplate::DoSave(CDoc* doc, bool askName) {
    QString path = DecodePath(doc->GetPathName());
    // The proposal is the current path, else the title plus the template's extension field when it
    // has none: "Trafilane1" becomes "Trafilane1.tfl", while "a.b" is kept as is.
    if (askName || path.isEmpty()) {
        QString proposed = path;
        if (proposed.isEmpty()) {
            proposed = QString::fromStdString(doc->GetTitle());
            if (QFileInfo(proposed).suffix().isEmpty())
                proposed += GetDocString(DocFilterExt);
        }
        path = theApp->Prompts().GetSaveFileName(theApp->MainFrame(), proposed);
        if (path.isEmpty())
            return false;
    }
    path = QFileInfo(path).absoluteFilePath();
    std::string error;
    if (!doc->OnSaveDocument(EncodePath(path), error, theApp->UiLanguage())) {
        theApp->Prompts().ShowMessage(
            theApp->MainFrame(),
            TrText(
                QT_TRANSLATE_NOOP("Trafilane", "Impossible d'enregistrer le fichier « %1 ».\n%2"))
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error)));
        return false;
    }
    // These steps run only after a successful write; after a failure the document keeps its
    // modified state and old title.
    if (CDocCommands* commands = CommandsOf(doc))
        commands->MarkClean();
    if (CRecoveryFiles* recovery = theApp->Recovery())
        recovery->Forget(doc);
    SetTitleFromPath(doc);
    theApp->RecentFiles().Add(path);
    theApp->RecentFiles().Save();
    UpdateFrameTitles(doc);
    return true;
}

// A cancelled or failed save leaves every window open; otherwise the question has been answered
// here before the windows close.
void CDocTemplate::OnFileClose(CDoc* doc) {
    if (!SaveModified(doc))
        return;
    for (CChildFrame* frame : FramesOf(doc))
        frame->CloseWithoutAsking();
}

// No save question is asked here. The pointers are copied first so the loop does not walk m_docs
// in case closing a window erases documents from it.
void CDocTemplate::CloseAllDocuments() {
    std::vector<CDoc*> docs;
    for (const auto& d : m_docs)
        docs.push_back(d.get());
    for (CDoc* doc : docs)
        for (CChildFrame* frame : FramesOf(doc))
            frame->CloseWithoutAsking();
}

// While another window remains, only the captions are renumbered. The commands are erased before
// the document, so the object built on a reference to the document is destroyed while the document
// still exists.
void CDocTemplate::OnFrameClosed(CDoc* doc) {
    if (!FramesOf(doc).empty()) {
        UpdateFrameTitles(doc);
        return;
    }
    if (CRecoveryFiles* recovery = theApp->Recovery())
        recovery->Forget(doc);
    m_commands.erase(doc);
    std::erase_if(m_docs, [doc](const auto& d) { return d.get() == doc; });
}

// With one window the caption is just the title; with two they read "Trafilane1:1" and
// "Trafilane1:2". "[*]" is where Qt shows the modified mark set by setWindowModified.
void CDocTemplate::UpdateFrameTitles(CDoc* doc) {
    const std::vector<CChildFrame*> frames = FramesOf(doc);
    const QString title = QString::fromStdString(doc->GetTitle());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        QString caption = title;
        if (frames.size() > 1)
            caption += QStringLiteral(":%1").arg(i + 1);
        frames[i]->setWindowTitle(caption + QStringLiteral("[*]") + frames[i]->TakeRunCaption());
        frames[i]->setWindowModified(doc->IsModified());
    }
    if (theApp->MainFrame() != nullptr)
        theApp->MainFrame()->UpdateTitle();
}

// Frames that are closed but still listed by the main frame are skipped; with no main frame the
// list is empty.
std::vector<CChildFrame*> CDocTemplate::FramesOf(const CDoc* doc) const {
    std::vector<CChildFrame*> frames;
    if (theApp->MainFrame() == nullptr)
        return frames;
    for (CChildFrame* f : theApp->MainFrame()->ChildFrames())
        if (f->GetDocument() == doc && !f->IsClosed())
            frames.push_back(f);
    return frames;
}

// Untitled documents have an empty path and never match.
CDoc* CDocTemplate::FindOpenDocument(const QString& path) const {
    const QString wanted = CanonicalOrAbsolute(path);
    for (const auto& d : m_docs)
        if (!d->GetPathName().empty() && CanonicalOrAbsolute(DecodePath(d->GetPathName())) == wanted)
            return d.get();
    return nullptr;
}
