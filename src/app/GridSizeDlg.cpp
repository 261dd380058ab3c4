/*
 * Asks for the grid's width and height. Each show fills the fields from m_width and m_height; OK
 * runs DoDataExchange(true), which parses both fields against their minimum and CDoc::MaxGridSize
 * and stores them only when both pass, otherwise the dialog stays open.
 */
#include "app/GridSizeDlg.h"

#include "app/IntField.h"
#include "app/UserPrompts.h"
#include "model/Doc.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

CGridSizeDlg::CGridSizeDlg(IUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts) {
    setWindowTitle(tr("Taille de la grille"));

    // Only digits can be typed, an empty field included; the range is checked when OK is pressed.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    m_widthEdit = new QLineEdit(this);
    m_heightEdit = new QLineEdit(this);
    for (QLineEdit* e : {m_widthEdit, m_heightEdit}) {
        e->setValidator(digits);
        // Wide enough for seven digits in the dialog's font.
        e->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    }
    auto* widthLabel = new QLabel(tr("&Largeur :"), this);
    auto* heightLabel = new QLabel(tr("&Hauteur :"), this);
    widthLabel->setBuddy(m_widthEdit);
    heightLabel->setBuddy(m_heightEdit);

    m_cancelButton = new QPushButton(tr("Annuler"), this);
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &CGridSizeDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CGridSizeDlg::reject);

    auto* fields = new QGridLayout;
    fields->addWidget(widthLabel, 0, 0);
    fields->addWidget(m_widthEdit, 0, 1);
    fields->addWidget(heightLabel, 1, 0);
    fields->addWidget(m_heightEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Refilled on every show, so values set before exec appear in the fields.
void CGridSizeDlg::showEvent(QShowEvent* event) {
    DoDataExchange(false);
    m_widthEdit->setFocus();
    m_widthEdit->selectAll();
    QDialog::showEvent(event);
}

// On a bad value the message is shown, and focus and selection go back to that field so it can be
// retyped at once.
bool CGridSizeDlg::ExchangeField(QLineEdit* edit, int& value, int min, int max) {
    const IntFieldResult r = ParseIntField(edit->text(), min, max, value);
    if (r == IntFieldResult::Ok)
        return true;
    m_prompts.ShowMessage(this, IntFieldMessage(r, min, max));
    activateWindow();
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool CGridSizeDlg::DoDataExchange(bool save) {
    if (!save) {
        m_widthEdit->setText(QString::number(m_width));
        m_heightEdit->setText(QString::number(m_height));
        return true;
    }
    // Parsed into locals so a valid width is not kept when the height fails.
    int width = m_width;
    int height = m_height;
    if (!ExchangeField(m_widthEdit, width, m_minWidth, CDoc::MaxGridSize) ||
        !ExchangeField(m_heightEdit, height, m_minHeight, CDoc::MaxGridSize))
        return false;
    m_width = width;
    m_height = height;
    return true;
}

// A refused value keeps the dialog open; only a full exchange closes it.
void CGridSizeDlg::accept() {
    if (DoDataExchange(true))
        QDialog::accept();
}
