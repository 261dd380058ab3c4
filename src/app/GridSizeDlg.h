#pragma once

#include <QDialog>

class IUserPrompts;
class QLineEdit;
class QPushButton;

// "Taille de la grille": the grid's width and height, each between the nodes' extent and 1000.
// OK with a value out of range says so, puts the focus back in that field and stays open.
class CGridSizeDlg : public QDialog {
    Q_OBJECT
public:
    CGridSizeDlg(IUserPrompts& prompts, QWidget* parent = nullptr);

    // Fields towards the controls (false) or back from them (true); false when a value is
    // refused, after the message.
    bool DoDataExchange(bool save);

    void accept() override;

    int m_width = 0;
    int m_height = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;

    QLineEdit* m_widthEdit = nullptr;
    QLineEdit* m_heightEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ExchangeField(QLineEdit* edit, int& value, int min, int max);

    IUserPrompts& m_prompts;
};
