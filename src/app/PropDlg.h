#pragma once

#include "model/NodeProps.h"

#include <QDialog>
#include <array>
#include <utility>
#include <vector>

class CDoc;
class QCheckBox;
class QLineEdit;

// The Properties window: the ten properties of the selected nodes of the active circuit, merged
// (an empty field where they differ), or the defaults new nodes receive when nothing is
// selected. A field is applied when the user leaves it, clicks the check box, or presses Enter
// or Escape (which also hide the window); the apply is queued so that it runs after the event
// that caused it, with the fields and the selection as they are then.
class CPropDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* SelectionCaption = QT_TR_NOOP("Propriétés");
    static constexpr const char* DefaultsCaption = QT_TR_NOOP("Propriétés par défaut");

    explicit CPropDlg(QWidget* owner);
    ~CPropDlg() override;

    // The defaults with their caption, then the stored placement (see RestorePlacement).
    void OnInitDialog();
    void LoadSelection(CDoc* doc);
    // Fields towards the controls (false) or back from them (true). Back: an empty edit gives
    // the mixed value; a refused entry is reported once, the focus goes back to it, and false
    // is returned.
    bool DoDataExchange(bool save);
    void PostApply();
    void OnApplyProps();

    // Stores the placement: position, and show command 0 while hidden.
    void SavePlacement();
    // None stored: shown at its default place. 44 bytes: moved there and shown or kept hidden
    // as stored. Any other length: left hidden and unmoved.
    void RestorePlacement();

    QLineEdit* Edit(int field) const { return m_edits[static_cast<std::size_t>(field)]; }
    QCheckBox* StatisticsBox() const { return m_statistics; }
    bool IsApplyPending() const { return m_applyPending; }

    NodeProps m_values;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    // Enter and Escape: apply, and hide unless a field is going to be refused.
    void OnOkOrCancel();
    bool FieldsValid() const;
    // Alt and a field's underlined letter: the next field with that letter after the focus, in
    // tab order; a check box that alone has its letter is clicked.
    bool OnMnemonic(QChar letter);
    QPoint DefaultPosition() const;

    // Indexed by NodeProps field; the statistics field has no edit.
    std::array<QLineEdit*, NodeProps::FieldCount> m_edits{};
    QCheckBox* m_statistics = nullptr;
    // The fields in tab order with their underlined letters.
    std::vector<std::pair<QChar, QWidget*>> m_mnemonics;
    bool m_applyPending = false;
    // Set while a refusal is shown and until its field has the focus again: the focus changes
    // that the message causes must not apply (and refuse) once more.
    bool m_reporting = false;
    QLineEdit* m_refusedEdit = nullptr;
};

// The one Properties window, created at start-up and owned by the main frame.
extern CPropDlg* g_propDlg;
