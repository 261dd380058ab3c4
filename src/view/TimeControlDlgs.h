#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QRadioButton;

// "Choisir la graine": a new seed at every start, or one fixed seed for this window's runs. A
// fixed seed that is not a whole number from 0 to 4294967295 is refused with the reason shown
// under the field; the dialog stays open.
class CSeedDlg : public QDialog {
    Q_OBJECT
public:
    // `fixed`: the window's fixed seed, if any; `shown`: the seed proposed otherwise.
    CSeedDlg(std::optional<std::uint32_t> fixed, std::optional<std::uint32_t> shown,
             QWidget* parent = nullptr);

    void accept() override;
    // The choice once accepted: none for a new seed at every start.
    std::optional<std::uint32_t> Seed() const { return m_seed; }

    QRadioButton* m_newEachRun = nullptr;
    QRadioButton* m_fixed = nullptr;
    QLineEdit* m_edit = nullptr;
    QLabel* m_error = nullptr;

private:
    std::optional<std::uint32_t> m_seed;
};

// "Avancer jusqu'à": the simulation time to reach, later than the current one.
class CRunUntilDlg : public QDialog {
    Q_OBJECT
public:
    CRunUntilDlg(std::int64_t now, int period, QWidget* parent = nullptr);

    void accept() override;
    std::int64_t Target() const { return m_target; }

    QLineEdit* m_edit = nullptr;
    QLabel* m_error = nullptr;

private:
    std::int64_t m_now = 0;
    std::int64_t m_target = 0;
};
