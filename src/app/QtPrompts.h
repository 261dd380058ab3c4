/*
 * Declares the IUserPrompts implementation that answers each request with a modal Qt dialog and
 * returns the user's choice. Cancelling gives an empty path, false, or SaveAnswer::Cancel.
 */
#pragma once

#include "app/UserPrompts.h"

// The real dialogs, in French.
class CQtPrompts : public IUserPrompts {
public:
    SaveAnswer AskSaveChanges(QWidget* parent, const QString& title) override;
    void ShowMessage(QWidget* parent, const QString& text) override;
    QString GetOpenFileName(QWidget* parent) override;
    QString GetSaveFileName(QWidget* parent, const QString& proposed) override;
    QString GetExportFileName(QWidget* parent, const QString& proposed) override;
    bool AskGridSize(QWidget* parent, GridSizeRequest& request) override;
    void ShowAbout(QWidget* parent) override;
    bool AskRestoreRecovered(QWidget* parent, const QString& title, const QDateTime& written) override;
};
