#pragma once

#include <QString>

#include <map>
#include <memory>
#include <vector>

class CChildFrame;
class CDoc;
class CDocCommands;
class CMainFrame;

// The circuit template: creates documents with their circuit windows, opens, saves and closes
// them, and numbers new circuits "Trafilane1", "Trafilane2"... A document lives until its last
// window closes.
class CDocTemplate {
public:
    CDocTemplate();
    ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    // Empty path: a new circuit. A circuit already open is only brought to the front. A file
    // that cannot be read is reported and nothing else changes (null is returned).
    CDoc* OpenDocumentFile(const QString& path);
    // Opens the copy of a circuit that survived an earlier run, modified, under its own name
    // and path (none when that file is open already). A copy that cannot be read is reported
    // and null returned.
    CDoc* OpenRecovered(const QString& copy, const QString& originalPath, const QString& title);
    // One more window onto `doc`.
    CChildFrame* CreateNewFrame(CDoc* doc);

    // Asks whether to save a modified document: true to go on (saved or not wanted), false when
    // the user cancels or the save fails.
    bool SaveModified(CDoc* doc);
    bool SaveAllModified();
    // "&Enregistrer": saves under the document's path, asking for one when it has none.
    bool DoFileSave(CDoc* doc);
    // Saves under a new name (asked for when `askName`); false when cancelled or failed, with
    // the reason reported and the document still modified.
    bool DoSave(CDoc* doc, bool askName);
    // "&Fermer": asks to save, then closes every window of the document.
    void OnFileClose(CDoc* doc);
    void CloseAllDocuments();

    // A window of `doc` has closed; the document goes with its last window.
    void OnFrameClosed(CDoc* doc);
    // Captions follow the document's title, its window numbers and its modified mark.
    void UpdateFrameTitles(CDoc* doc);

    const std::vector<std::unique_ptr<CDoc>>& Documents() const { return m_docs; }
    // The document's commands and undo stack; null for a document this template does not hold.
    CDocCommands* CommandsOf(const CDoc* doc) const;
    std::vector<CChildFrame*> FramesOf(const CDoc* doc) const;
    CDoc* FindOpenDocument(const QString& path) const;

private:
    void SetTitleFromPath(CDoc* doc);

    void AddDocument(std::unique_ptr<CDoc> doc);

    std::vector<std::unique_ptr<CDoc>> m_docs;
    std::map<const CDoc*, std::unique_ptr<CDocCommands>> m_commands;
    int m_untitledCount = 0;
};
