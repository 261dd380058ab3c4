#pragma once

#include "app/RecentFileList.h"
#include "model/DocObserver.h"
#include "model/Language.h"
#include "model/NodeProps.h"
#include "view/CmdTarget.h"
#include "view/DocCommands.h"
#include "view/EditTools.h"
#include "view/ViewShell.h"

#include <QApplication>
#include <memory>

class CDoc;
class CDocTemplate;
class CGraphView;
class CMainFrame;
class CQtPrompts;
class CRecoveryFiles;
class IUserPrompts;

// The application: holds the default properties every new node receives, the document template, the main frame and the settings. It is the shell
// every view and document talks back to, and the last stage of the command route.
class CApp : public QApplication,
             public IViewShell,
             public ISelectionListener,
             public IDocUi,
             public CCmdTarget {
    Q_OBJECT
public:
    static constexpr int RecentFileCount = 4;

    CApp(int& argc, char** argv);
    ~CApp() override;

    // Reads the settings, creates the main frame and the Properties window and opens the files
    // (a new circuit when there are none). False when the application cannot start.
    bool InitInstance(const QStringList& files);
    // Closes every window without asking; the settings written on close are not written.
    void ExitInstance();

    // The view of the active circuit window, or null.
    CGraphView* GetActiveGraphView() const;
    CDoc* GetActiveDocument() const;

    // The language of this run: the one stored in the settings, or --lang; French by default.
    Language UiLanguage() const { return m_language; }

    CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    CDocTemplate& DocTemplate() { return *m_docTemplate; }
    CRecentFileList& RecentFiles() { return m_recentFiles; }
    // The copies of modified circuits kept against a crash; null outside a run.
    CRecoveryFiles* Recovery() const { return m_recovery.get(); }
    IUserPrompts& Prompts() { return *m_prompts; }
    // Tests answer the modal questions themselves; null restores the real dialogs.
    void SetPrompts(IUserPrompts* prompts);

    // Refreshes command states and status panes once the current events are handled.
    void ScheduleIdle();
    void OnIdle();

    // IViewShell and ISelectionListener
    void LoadSelection(CDoc* doc) override;
    void SetSimBarInterval(int intervalMs) override;
    void SetSimBarPeriod(int stepsPerTick) override;
    void RefreshStatusPanes() override;
    void ShowStatusMessage(const QString& text) override;

    // IDocUi
    bool AskGridSize(GridSizeRequest& request) override;
    void ShowError(const char* message) override;

    // CCmdTarget: new, open, recent files, exit, about.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // The current tool and the default properties that every window shares.
    CEditTools& EditTools() { return m_editTools; }
    // The defaults copied into every new node; changed by the Properties window, never saved.
    NodeProps& m_defaultProps;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadQtTranslations();
    void OnFileOpen();
    // Offers the copies that earlier runs left behind, one by one.
    void OfferRecoveredCircuits();

    Language m_language = Language::French;
    CEditTools m_editTools;
    CRecentFileList m_recentFiles{RecentFileCount};
    std::unique_ptr<CQtPrompts> m_qtPrompts;
    IUserPrompts* m_prompts = nullptr;
    std::unique_ptr<CDocTemplate> m_docTemplate;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CRecoveryFiles> m_recovery;
    bool m_idlePending = false;
};

// The language --lang asks for among the program's arguments ("--lang en", "--lang=fr"), if any.
std::optional<Language> LanguageOption(const QStringList& arguments);
// Chooses the interface's language (--lang, else the stored choice, else French), makes it the
// default locale and installs Qt's and the program's translations for it.
Language InstallTranslations(QCoreApplication& app);

// The one application object, set while it exists.
extern CApp* theApp;
