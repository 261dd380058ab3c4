/*
 * Builds a modal About dialog with the program icon, the product name and version, a translated
 * description and an OK button, then blocks in exec until it is closed by OK or by the window.
 */
#include "app/AboutBox.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

void ShowAboutBox(QWidget* parent) {
    QDialog box(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowTitle(QCoreApplication::translate("Trafilane", "À propos de Trafilane"));

    // Each widget and the layout take the dialog as parent, so Qt deletes them when the dialog on
    // the stack is destroyed at return.
    auto* icon = new QLabel(&box);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/trafilane.svg")).pixmap(32, 32));
    auto* product = new QLabel(QStringLiteral("Trafilane 1.0"), &box);
    product->setTextFormat(Qt::PlainText);
    auto* author = new QLabel(
        QCoreApplication::translate("Trafilane", "Dessin de réseaux routiers et simulation\n"
                                                 "de la circulation sur une grille de cellules.\n"
                                                 "Morvane, tous droits réservés."),
        &box);
    author->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    auto* layout = new QGridLayout(&box);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setHorizontalSpacing(16);
    // The icon spans rows 0 and 1 of column 0; the OK button spans both columns of row 2.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(product, 0, 1);
    layout->addWidget(author, 1, 1);
    layout->addWidget(ok, 2, 0, 1, 2, Qt::AlignHCenter);
    // With SetFixedSize the dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    box.exec();
}
