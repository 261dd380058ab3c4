#include "model/CommandIds.h"
#include "model/Doc.h"
#include "view/GraphView.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>

bool CGraphView::OnCommand(int id) {
    switch (id) {
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
        OnRotate(id);
        return true;
    case ID_VIEW_GRID:
        OnViewGrid();
        return true;
    case ID_VIEW_ZOOMIN:
    case ID_VIEW_ZOOMOUT:
        OnZoom(id);
        return true;
    case ID_VIEW_ERRORS:
        OnViewErrors();
        return true;
    case ID_LOG_FILE:
        OnLogFile();
        return true;
    default:
        return m_sim.OnCommand(id);
    }
}

bool CGraphView::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
        ui.Enable(g_currentTool == ID_TOOL_TJUNCTION || (m_doc != nullptr && m_doc->HasSelection()));
        return true;
    case ID_VIEW_GRID:
        ui.SetCheck(m_showGrid ? 1 : 0);
        return true;
    case ID_VIEW_ZOOMIN:
        ui.Enable(m_cellSize + ZoomStep <= MaxCellSize);
        return true;
    case ID_VIEW_ZOOMOUT:
        // 14 rather than 16: the sizes reachable from 32 stop at 16 all the same.
        ui.Enable(m_cellSize - ZoomStep >= 14);
        return true;
    case ID_VIEW_ERRORS:
        ui.SetCheck(m_showErrors ? 1 : 0);
        return true;
    case ID_LOG_FILE:
        ui.Enable(true);
        return true;
    default:
        return m_sim.OnUpdateCommand(ui);
    }
}

void CGraphView::OnRotate(int id) {
    if (m_doc == nullptr)
        return;
    const int step = id == ID_ROTATE_LEFT ? 3 : 1;
    // The preview turns first, so that the redraw of the rebuild shows it turned.
    if (m_preview.m_type == TJunction)
        m_preview.Rotate(step);
    m_doc->RotateSelection(step);
}

void CGraphView::OnZoom(int id) {
    CCmdUI ui(id);
    OnUpdateCommand(ui);
    if (!ui.m_enabled)
        return;
    SetCellSize(m_cellSize + (id == ID_VIEW_ZOOMIN ? ZoomStep : -ZoomStep));
    RedrawNow();
}

void CGraphView::OnViewGrid() {
    m_showGrid = !m_showGrid;
    RedrawNow();
}

void CGraphView::OnViewErrors() {
    m_showErrors = !m_showErrors;
    RedrawNow();
}

void CGraphView::OnLogFile() {
    // The folder of the proposed name, not the dialog's last visited one.
    const QFileInfo proposed(QFile::decodeName(m_sim.ProposedLogPath().c_str()));
    QFileDialog dialog(this, tr("Enregistrer sous"), proposed.absolutePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({tr("Fichiers Excel (*.csv)"), tr("Tous les fichiers (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (m_sim.OpenLog(QFile::encodeName(path).toStdString()))
        return;
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                         tr("Impossible d'ouvrir le fichier journal %1.").arg(path));
}
