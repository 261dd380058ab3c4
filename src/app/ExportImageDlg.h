#pragma once

#include <QDialog>

#include <optional>

class CGraphView;
class QRadioButton;

// What to export: the whole circuit or the part the window shows, with the sizes of both.
class CExportImageDlg : public QDialog {
    Q_OBJECT
public:
    CExportImageDlg(QSize whole, QSize visible, QWidget* parent = nullptr);
    bool VisibleOnly() const;
    void SetVisibleOnly(bool visible);

private:
    QRadioButton* m_whole;
    QRadioButton* m_visible;
};

// "Fichier > Exporter l'image..." on the view: asks what and where, then writes the PNG with a
// progress window. Refusals and failures are told in a message; nothing is written then.
void ExportViewPicture(CGraphView& view, QWidget* parent);
