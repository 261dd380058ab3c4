/*
 * Test fixtures for running the whole application: a scripted implementation of the shell's modal
 * prompts, helpers over the test settings store, and a session object that starts and ends the
 * application around one test. AppSession installs its prompts before InitInstance and removes
 * them after ExitInstance, so every question asked during the run is answered from the prompt
 * queues. Settle and Drain pump the event loop, so queued work finishes before a test checks
 * results.
 */
#pragma once

#include "app/App.h"
#include "app/ChildFrame.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "app/UserPrompts.h"
#include "model/Doc.h"
#include "model/DocObserver.h"
#include "support/ModelFixtures.h"
#include "view/CommandIds.h"
#include "view/GraphView.h"

#include <QAbstractEventDispatcher>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <functional>
#include <optional>

// Answers the shell's modal questions from scripts and records what was asked.
class CScriptedPrompts : public IUserPrompts {
public:
    // Each question is logged before it is answered; an empty answer queue answers Cancel.
    SaveAnswer AskSaveChanges(QWidget*, const QString& title) override {
        saveQuestions.append(title);
        if (saveAnswers.empty())
            return SaveAnswer::Cancel;
        const SaveAnswer a = saveAnswers.front();
        saveAnswers.pop_front();
        return a;
    }
    void ShowMessage(QWidget*, const QString& text) override {
        messages.append(text);
        // onMessage runs after the text is appended, so a callback already finds it in messages.
        if (onMessage)
            onMessage();
    }
    // Take gives an empty string once the queue is used up, which a caller receives as no file
    // chosen.
    QString GetOpenFileName(QWidget*) override { return Take(openNames); }
    QString GetSaveFileName(QWidget*, const QString& proposed) override {
        proposedNames.append(proposed);
        return Take(saveNames);
    }
    QString GetExportFileName(QWidget*, const QString& proposed) override {
        proposedNames.append(proposed);
        return Take(exportNames);
    }
    // The request is recorded as it was asked. When an answer is scripted, only its width and
    // height are written back; without one the call returns false and leaves the request
    // unchanged.
    bool AskGridSize(QWidget*, GridSizeRequest& request) override {
        gridRequests.push_back(request);
        if (!gridAnswer)
            return false;
        request.width = gridAnswer->width;
        request.height = gridAnswer->height;
        return true;
    }
    void ShowAbout(QWidget*) override { ++aboutShown; }
    // An empty queue answers no, so recovered files are not restored unless the test scripts a
    // yes.
    bool AskRestoreRecovered(QWidget*, const QString& title, const QDateTime&) override {
        restoreQuestions.append(title);
        if (restoreAnswers.empty())
            return false;
        const bool a = restoreAnswers.front();
        restoreAnswers.pop_front();
        return a;
    }

    std::deque<SaveAnswer> saveAnswers; // empty: cancel
    QStringList saveQuestions;
    QStringList messages;
    std::function<void()> onMessage;
    std::deque<QString> openNames;
    std::deque<QString> saveNames; // empty: cancelled
    std::deque<QString> exportNames; // empty: cancelled
    QStringList proposedNames;
    std::optional<GridSizeRequest> gridAnswer;
    std::vector<GridSizeRequest> gridRequests;
    int aboutShown = 0;
    std::deque<bool> restoreAnswers; // empty: no
    QStringList restoreQuestions;

private:
    static QString Take(std::deque<QString>& q) {
        if (q.empty())
            return QString();
        QString s = q.front();
        q.pop_front();
        return s;
    }
};

// The settings store of the test run (a temporary folder set up by main).
inline QSettings TestStore() { return QSettings(QStringLiteral("Morvane"), QStringLiteral("Trafilane")); }
// Clears every key of the store, not only the Settings group.
inline void ClearSettings() { TestStore().clear(); }
// Keys go under the Settings group, so WriteSetting("X", …) and ReadSetting("X") meet at
// Settings/X.
inline void WriteSetting(const QString& key, const QVariant& value) {
    QSettings s = TestStore();
    s.setValue(QStringLiteral("Settings/") + key, value);
}
inline QVariant ReadSetting(const QString& key) {
    return TestStore().value(QStringLiteral("Settings/") + key);
}

// One run of the program: start-up with the given files (a new circuit when none) and scripted
// prompts, then, at the end of the scope, every window closed without asking.
struct AppSession {
    // Prompts are installed before InitInstance, so questions asked during start-up, such as
    // restoring recovered files, are answered from the script.
    explicit AppSession(const QStringList& files = {}, std::deque<bool> restoreAnswers = {}) {
        prompts.restoreAnswers = std::move(restoreAnswers);
        theApp->SetPrompts(&prompts);
        started = theApp->InitInstance(files);
        // One event pass lets the queued work of start-up run before the test continues.
        QCoreApplication::processEvents();
    }
    // Shuts down and detaches the prompts, then resets the current tool, so the next session
    // starts with the select tool.
    ~AppSession() {
        theApp->ExitInstance();
        theApp->SetPrompts(nullptr);
        theApp->EditTools().currentTool = ID_TOOL_SELECT;
        QCoreApplication::processEvents();
    }
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    CMainFrame* Frame() const { return theApp->MainFrame(); }
    CGraphView* View() const { return theApp->GetActiveGraphView(); }
    CDoc* Doc() const { return theApp->GetActiveDocument(); }
    std::vector<CChildFrame*> Frames() const { return Frame()->ChildFrames(); }
    // Lets queued work (applies, deferred deletes, idle updates) run.
    static void Settle() {
        // Three rounds, each flushing deferred deletes explicitly, since objects scheduled with
        // deleteLater are not deleted by processEvents alone.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Runs events until a round finds none left to run, and at least one round.
    static void Drain() {
        QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
        // The loop stops at the first round after the first that processed nothing. It stops after
        // 100 rounds at the latest, so work that keeps posting more cannot hang a test.
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!events->processEvents(QEventLoop::AllEvents) && round > 0)
                break;
        }
    }

    CScriptedPrompts prompts;
    // Result of InitInstance, for tests that check start-up failed or succeeded.
    bool started = false;
};

inline QString SourcePath(const char* relative) {
    // Joins the source root given at build time in TRAFILANE_SOURCE_DIR to a path relative to it.
    return QStringLiteral(TRAFILANE_SOURCE_DIR "/") + QString::fromUtf8(relative);
}
