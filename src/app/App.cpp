/*
 * Implements the application object. The constructor sets the global pointer, the resources, the
 * numeric locale, the identity and the translations, and installs the object as a filter for all
 * its events. InitInstance then creates the document template and the main frame and opens files;
 * ExitInstance tears them down. New, open, recent files, exit and about are handled here. Other
 * requests from views and documents go on to the main frame, the Properties window, the simulation
 * bar or the prompts, each skipped while absent. Input events trigger one deferred idle refresh.
 */
#include "app/App.h"

#include "app/AppSettings.h"
#include "app/ChildFrame.h"
#include "app/CommandTable.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "app/PropDlg.h"
#include "app/QtPrompts.h"
#include "app/RecoveryFiles.h"
#include "app/SimBar.h"
#include "model/Doc.h"
#include "view/CommandIds.h"
#include "view/GraphView.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <clocale>

// Set by the constructor and cleared by the destructor.
CApp* theApp = nullptr;

// The pictures are compiled into the static library; this keeps the linker from dropping them.
static void InitAppResources() { Q_INIT_RESOURCE(app); }

namespace {

// Texts of the core shown as they stand; listed here so that they are translated.
[[maybe_unused]] constexpr const char* CoreTexts[] = {
    QT_TRANSLATE_NOOP("Trafilane",
                      "Il reste des erreurs dans le réseau. Veuillez les corriger avant "
                      "de commencer la simulation."),
};

} // namespace

// m_defaultProps is bound to the edit tools' defaults, so writing through it changes the defaults
// the tools share; m_prompts starts at the Qt dialogs.
CApp::CApp(int& argc, char** argv)
    : QApplication(argc, argv), m_defaultProps(m_editTools.defaultProps),
      m_qtPrompts(std::make_unique<CQtPrompts>()), m_prompts(m_qtPrompts.get()) {
    theApp = this;
    InitAppResources();
    // The core formats numbers with the C library; Qt has just set the locale from the
    // environment.
    std::setlocale(LC_NUMERIC, "C");
    setOrganizationName(QString::fromLatin1(CAppSettings::Organization));
    setApplicationName(QString::fromLatin1(CAppSettings::Application));
    setApplicationVersion(QStringLiteral("1.0"));
    setDesktopFileName(QStringLiteral("trafilane"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/trafilane.svg")));
    LoadQtTranslations();
    // Every event of the application passes through eventFilter before reaching its target.
    installEventFilter(this);
}

CApp::~CApp() {
    // After a failed InitInstance the pointers are already null, so this call only clears the view
    // shell again.
    ExitInstance();
    theApp = nullptr;
}

void CApp::LoadQtTranslations() {
    m_language = InstallTranslations(*this);
}

Language InstallTranslations(QCoreApplication& app) {
    // Order of precedence: --lang, then the stored choice, then French.
    Language language = CAppSettings::ReadLanguage().value_or(Language::French);
    if (const std::optional<Language> chosen = LanguageOption(QCoreApplication::arguments()))
        language = *chosen;
    const bool english = language == Language::English;
    QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedStates)
                                : QLocale(QLocale::French, QLocale::France));
    // Qt's own dialogs and buttons, then the program's texts (French is their source language).
    auto* qtTexts = new QTranslator(&app);
    // A translator that fails to load is not installed but stays owned by the application.
    if (qtTexts->load(english ? QStringLiteral("qtbase_en") : QStringLiteral("qtbase_fr"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    // French needs no translator of its own, because the program's texts are written in French.
    if (english) {
        auto* ownTexts = new QTranslator(&app);
        if (ownTexts->load(QStringLiteral(":/i18n/trafilane_en.qm")))
            QCoreApplication::installTranslator(ownTexts);
    }
    return language;
}

std::optional<Language> LanguageOption(const QStringList& arguments) {
    std::optional<Language> chosen;
    // Index 0 is the program name. Later options win; an unknown code keeps the earlier choice, so
    // "--lang en --lang=xx" gives English if "xx" is refused.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString code;
        // A "--lang" given as the last argument has no value and is skipped.
        if (arguments[i] == QLatin1String("--lang") && i + 1 < arguments.size())
            code = arguments[++i];
        else if (arguments[i].startsWith(QLatin1String("--lang=")))
            code = arguments[i].mid(7);
        else
            continue;
        Language language = Language::French;
        if (LanguageFromCode(code.toStdString(), language))
            chosen = language;
    }
    return chosen;
}

bool CApp::InitInstance(const QStringList& files) {
    m_recentFiles.Load();

    // The built-in defaults apply unless the settings hold a stored node.
    m_defaultProps = BuiltInDefaultProps;
    if (const auto stored = CAppSettings::ReadDefaultNode())
        m_defaultProps = *stored;

    m_docTemplate = std::make_unique<CDocTemplate>();
    m_mainFrame = std::make_unique<CMainFrame>();
    SetViewShell(this);

    // The command line first: a file that cannot be opened is reported before any window shows.
    bool opened = files.isEmpty() ? m_docTemplate->OpenDocumentFile(QString()) != nullptr : false;
    for (const QString& file : files)
        opened = (m_docTemplate->OpenDocumentFile(file) != nullptr) || opened;
    // When nothing opened, the frame and template are torn down and startup fails.
    if (!opened) {
        ExitInstance();
        return false;
    }

    m_mainFrame->show();
    // The Properties window places and shows itself from the stored placement; it is shown
    // after the main window so that it starts above it.
    g_propDlg = new CPropDlg(m_mainFrame.get());
    g_propDlg->OnInitDialog();
    g_propDlg->LoadSelection(GetActiveDocument());
    m_recovery = std::make_unique<CRecoveryFiles>(*m_docTemplate);
    // Runs after the command line's circuits are open, so restored circuits open beside them.
    OfferRecoveredCircuits();
    m_mainFrame->UpdateFrameMenu();
    OnIdle();
    return true;
}

void CApp::OfferRecoveredCircuits() {
    bool restored = false;
    for (const RecoveredCircuit& circuit : CRecoveryFiles::FindOrphans()) {
        if (m_prompts->AskRestoreRecovered(m_mainFrame.get(), circuit.title, circuit.written))
            restored = m_docTemplate->OpenRecovered(circuit.file, circuit.originalPath, circuit.title) != nullptr || restored;
        // Each copy is discarded whether it was refused, restored or failed to open, so it is
        // offered only once.
        CRecoveryFiles::Discard(circuit);
    }
    // A restored circuit is copied again at once: a second crash must not lose it.
    if (restored)
        m_recovery->WriteNow();
}

void CApp::ExitInstance() {
    // The windows close before the recovery copies and the template they use are destroyed.
    if (m_mainFrame)
        m_mainFrame->CloseAllWithoutAsking();
    m_mainFrame.reset();
    m_recovery.reset();
    m_docTemplate.reset();
    SetViewShell(nullptr);
}

void CApp::SetPrompts(IUserPrompts* prompts) {
    // Null falls back to the Qt dialogs owned by the application.
    m_prompts = prompts != nullptr ? prompts : m_qtPrompts.get();
}

CGraphView* CApp::GetActiveGraphView() const {
    if (!m_mainFrame)
        return nullptr;
    CChildFrame* frame = m_mainFrame->GetActiveFrame();
    return frame != nullptr ? frame->GetActiveView() : nullptr;
}

CDoc* CApp::GetActiveDocument() const {
    CGraphView* view = GetActiveGraphView();
    return view != nullptr ? view->GetDocument() : nullptr;
}

// --- Idle time ----------------------------------------------------------------------------------

void CApp::ScheduleIdle() {
    // Coalesces requests: any number of events before the timer fires lead to a single OnIdle.
    if (m_idlePending)
        return;
    m_idlePending = true;
    // A zero delay runs once the pending events are handled; with this as context, the call is
    // dropped if the application is gone.
    QTimer::singleShot(0, this, [this] {
        m_idlePending = false;
        OnIdle();
    });
}

void CApp::OnIdle() {
    if (m_mainFrame)
        m_mainFrame->OnIdleUpdate();
}

bool CApp::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        // A keypad key the frame translates is consumed and skips the lines below; otherwise key
        // presses and releases alike are reported and refresh.
        if (m_mainFrame && m_mainFrame->TranslateKeypadKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        [[fallthrough]];
    case QEvent::KeyRelease:
        if (m_mainFrame)
            m_mainFrame->OnKeyEventSeen(static_cast<const QKeyEvent*>(event));
        ScheduleIdle();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::WindowActivate:
    case QEvent::ApplicationStateChange:
        ScheduleIdle();
        break;
    default: break;
    }
    // Events not consumed above always go on to their target.
    return QApplication::eventFilter(watched, event);
}

// --- What views and documents ask of the shell ---------------------------------------------------

void CApp::LoadSelection(CDoc* doc) {
    // Null until InitInstance creates the Properties window, as g_simBar is for the simulation
    // bar.
    if (g_propDlg != nullptr)
        g_propDlg->LoadSelection(doc);
}

void CApp::SetSimBarInterval(int intervalMs) {
    if (g_simBar != nullptr)
        g_simBar->SetInterval(intervalMs);
}

void CApp::SetSimBarPeriod(int stepsPerTick) {
    if (g_simBar != nullptr)
        g_simBar->SetPeriod(stepsPerTick);
}

void CApp::RefreshStatusPanes() {
    if (m_mainFrame)
        m_mainFrame->UpdateStatusPanes();
}

void CApp::ShowStatusMessage(const QString& text) {
    if (m_mainFrame)
        m_mainFrame->ShowStatusMessage(text);
}

bool CApp::AskGridSize(GridSizeRequest& request) {
    return m_prompts->AskGridSize(m_mainFrame.get(), request);
}

void CApp::ShowError(const char* message) {
    // The message is translated before it is shown.
    m_prompts->ShowMessage(m_mainFrame.get(), TrText(message));
}

// --- Commands ------------------------------------------------------------------------------------

void CApp::OnFileOpen() {
    const QString path = m_prompts->GetOpenFileName(m_mainFrame.get());
    if (!path.isEmpty())
        m_docTemplate->OpenDocumentFile(path);
}

bool CApp::OnCommand(int id) {
    switch (id) {
    case ID_APP_ABOUT: m_prompts->ShowAbout(m_mainFrame.get()); return true;
    case ID_FILE_NEW: m_docTemplate->OpenDocumentFile(QString()); return true;
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_APP_EXIT:
        if (m_mainFrame)
            m_mainFrame->close();
        return true;
    default:
        // Index 0 is the most recent file; for example the third entry, ID_FILE_MRU_FILE1 + 2,
        // opens only when the list holds at least three files, and is reported handled either way.
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE4) {
            const int index = id - ID_FILE_MRU_FILE1;
            if (index < m_recentFiles.Files().size())
                m_docTemplate->OpenDocumentFile(m_recentFiles.Files().at(index));
            return true;
        }
        // Any other id is left unhandled.
        return false;
    }
}

bool CApp::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_APP_ABOUT:
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_APP_EXIT: ui.Enable(true); return true;
    default:
        if (ui.m_nID >= ID_FILE_MRU_FILE1 && ui.m_nID <= ID_FILE_MRU_FILE4) {
            // Enabled only for entries the list holds, matching what OnCommand can open.
            ui.Enable(ui.m_nID - ID_FILE_MRU_FILE1 < m_recentFiles.Files().size());
            return true;
        }
        return false;
    }
}
