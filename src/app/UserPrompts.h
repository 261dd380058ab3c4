#pragma once

#include <QString>

class QDateTime;
class QWidget;
struct GridSizeRequest;

// Every modal question the shell asks. The program uses the Qt dialogs; the tests script the
// answers so that nothing blocks.
class IUserPrompts {
public:
    enum class SaveAnswer { Yes, No, Cancel };

    virtual ~IUserPrompts() = default;
    // "Save the changes to <title>?" with yes, no and cancel.
    virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& title) = 0;
    // A message with an OK button (refusals, failures).
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // A circuit file to open, empty when cancelled.
    virtual QString GetOpenFileName(QWidget* parent) = 0;
    // A circuit file to save to, proposing `proposed`; empty when cancelled.
    virtual QString GetSaveFileName(QWidget* parent, const QString& proposed) = 0;
    // A PNG file to export a picture to, proposing `proposed`; empty when cancelled.
    virtual QString GetExportFileName(QWidget* parent, const QString& proposed) = 0;
    // The grid size dialog: false when cancelled, else the accepted size in `request`.
    virtual bool AskGridSize(QWidget* parent, GridSizeRequest& request) = 0;
    virtual void ShowAbout(QWidget* parent) = 0;
    // A copy of `title` written at `written` survived the end of an earlier run: true to open it.
    virtual bool AskRestoreRecovered(QWidget* parent, const QString& title, const QDateTime& written) = 0;
};
