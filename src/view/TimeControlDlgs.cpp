/*
 * Builds the two time-control dialogs and checks their input in accept overrides. A wrong entry
 * shows a red message under the field, refocuses and selects the text, and returns without
 * closing. The caller should therefore read Seed() or Target() only after the dialog was accepted.
 * Shared helpers make the hidden error label and the OK/Cancel box that both dialogs use.
 */
#include "view/TimeControlDlgs.h"

#include "sim/RunSeed.h"
#include "view/ViewLanguage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Starts hidden, so it takes no room in the vertical layout until ShowError first shows it; word
// wrap lets a long reason break over lines.
QLabel* ErrorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->setWordWrap(true);
    label->hide();
    return label;
}

void ShowError(QLabel* label, QLineEdit* edit, const QString& text) {
    label->setText(text);
    label->show();
    // Focus and a full selection let the next keystroke replace the refused text.
    edit->setFocus();
    edit->selectAll();
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Only Cancel is relabelled and OK keeps Qt's own text; the translation context is CSeedDlg's
    // even when CRunUntilDlg uses the box.
    buttons->button(QDialogButtonBox::Cancel)->setText(CSeedDlg::tr("Annuler"));
    // The button box's accepted signal calls the virtual accept, so each dialog's override runs
    // its check before anything closes.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

CSeedDlg::CSeedDlg(std::optional<std::uint32_t> fixed, std::optional<std::uint32_t> shown,
                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Choisir la graine"));
    m_newEachRun = new QRadioButton(tr("Une &nouvelle graine à chaque lancement"), this);
    m_fixed = new QRadioButton(tr("Toujours la &graine :"), this);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(tr("0 à 4294967295"));
    // A fixed seed wins over the shown one, and with neither the field stays empty and shows the
    // range placeholder. For example, with no fixed seed and 42 shown, the field reads 42, but
    // "new seed" is checked and the field disabled.
    if (const std::optional<std::uint32_t> proposed = fixed ? fixed : shown)
        m_edit->setText(QString::number(*proposed));
    m_error = ErrorLabel(this);
    (fixed ? m_fixed : m_newEachRun)->setChecked(true);
    // Enabled only when the fixed choice starts checked; the connection below keeps the field in
    // step with that radio button afterwards.
    m_edit->setEnabled(fixed.has_value());
    connect(m_fixed, &QRadioButton::toggled, m_edit, &QLineEdit::setEnabled);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_newEachRun);
    layout->addWidget(m_fixed);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
    layout->addWidget(OkCancel(this));
}

void CSeedDlg::accept() {
    // With a new seed at every start, m_seed is cleared and the field is not read at all, whatever
    // it holds.
    if (m_newEachRun->isChecked()) {
        m_seed.reset();
        QDialog::accept();
        return;
    }
    std::uint32_t seed = 0;
    std::string error;
    // ParseRunSeed writes its reason in the interface language; on failure m_seed keeps its
    // earlier value and the dialog stays open.
    if (!ParseRunSeed(m_edit->text().toStdString(), seed, error, ViewLanguage())) {
        ShowError(m_error, m_edit, QString::fromStdString(error));
        return;
    }
    m_seed = seed;
    QDialog::accept();
}

CRunUntilDlg::CRunUntilDlg(std::int64_t now, int period, QWidget* parent)
    : QDialog(parent), m_now(now) {
    setWindowTitle(tr("Avancer jusqu'à"));
    auto* prompt = new QLabel(
        tr("Temps de simulation à atteindre (maintenant : %1 ; tics de %2 pas) :")
            .arg(now)
            .arg(period),
        this);
    // The proposed target is 1000 steps past the current time.
    m_edit = new QLineEdit(QString::number(now + 1000), this);
    prompt->setBuddy(m_edit);
    m_error = ErrorLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
    layout->addWidget(OkCancel(this));
}

void CRunUntilDlg::accept() {
    bool ok = false;
    // Surrounding spaces are dropped; any other non-digit, an empty field or a value beyond
    // qlonglong leaves ok false.
    const qlonglong target = m_edit->text().trimmed().toLongLong(&ok);
    if (!ok) {
        ShowError(m_error, m_edit, tr("Entrez un nombre entier de pas."));
        return;
    }
    // A target equal to the current time is refused too: with now at 500, 500 is rejected and 501
    // accepted.
    if (target <= m_now) {
        ShowError(m_error, m_edit,
                  tr("Le temps à atteindre doit dépasser le temps actuel (%1).")
                      .arg(m_now));
        return;
    }
    m_target = target;
    QDialog::accept();
}
