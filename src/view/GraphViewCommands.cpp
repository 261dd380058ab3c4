/*
 * Turns the view's command ids into actions: OnCommand sends each id to its handler, and
 * OnUpdateCommand answers for the same ids whether the item is enabled or checked. Ids neither
 * switch knows go to a CSimCommands built on the view's simulation, whose answer becomes the
 * return value. StepZoom asks OnUpdateCommand before zooming, so the zoom limits are kept in one
 * place. Handlers change the view's state (grid, errors, zoom, heatmap, paste, log) and then
 * redraw at once or schedule a repaint.
 */
#include "view/GraphView.h"

#include "model/Doc.h"
#include "view/CommandIds.h"
#include "view/EditTools.h"
#include "view/GroupClipboard.h"
#include "view/SimCommands.h"
#include "view/ViewShell.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollBar>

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
    case ID_EDIT_PASTE:
        OnEditPaste();
        return true;
    case ID_EDIT_DUPLICATE:
        OnEditDuplicate();
        return true;
    case ID_VIEW_NEXT_ERROR:
    case ID_VIEW_PREV_ERROR:
        OnGoToError(id == ID_VIEW_NEXT_ERROR ? 1 : -1);
        return true;
    case ID_SIM_CHOOSE_SEED:
        OnChooseSeed();
        return true;
    case ID_SIM_RUN_UNTIL:
        OnRunUntil();
        return true;
    case ID_SIM_COPY_COMMAND:
        OnCopyRunCommand();
        return true;
    case ID_VIEW_HEATMAP_NONE:
    case ID_VIEW_HEATMAP_OCCUPANCY:
    case ID_VIEW_HEATMAP_STOPPED:
    case ID_VIEW_HEATMAP_PASSAGES:
        // The cast relies on the four heatmap ids being consecutive and in the order of
        // HeatmapMeasure, so that ID_VIEW_HEATMAP_NONE gives 0.
        SetHeatmap(static_cast<HeatmapMeasure>(id - ID_VIEW_HEATMAP_NONE));
        return true;
    default:
        return CSimCommands(m_sim).OnCommand(id);
    }
}

bool CGraphView::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
        // Rotation turns the pasted group, the T-junction preview or the selection, so it is
        // enabled when any one of them is there.
        ui.Enable(m_paste.has_value() || m_tools.currentTool == ID_TOOL_TJUNCTION ||
                  (m_doc != nullptr && m_doc->HasSelection()));
        return true;
    case ID_VIEW_GRID:
        ui.SetCheck(m_showGrid ? 1 : 0);
        return true;
    case ID_VIEW_ZOOMIN:
        // From the default 32 the sizes go 36, 40 and so on up to 60; at 60, 64 exceeds
        // MaxCellSize and zoom in is disabled.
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
    case ID_EDIT_PASTE:
        ui.Enable(m_doc != nullptr && !m_sim.m_running);
        return true;
    case ID_EDIT_DUPLICATE:
        ui.Enable(m_doc != nullptr && !m_sim.m_running && m_doc->HasSelection());
        return true;
    case ID_VIEW_NEXT_ERROR:
    case ID_VIEW_PREV_ERROR:
        ui.Enable(m_doc != nullptr && !m_sim.m_running && !m_doc->m_errors.empty());
        return true;
    case ID_VIEW_HEATMAP_NONE:
    case ID_VIEW_HEATMAP_OCCUPANCY:
    case ID_VIEW_HEATMAP_STOPPED:
    case ID_VIEW_HEATMAP_PASSAGES:
        ui.SetCheck(static_cast<int>(m_heatmap.Measure()) == ui.m_nID - ID_VIEW_HEATMAP_NONE);
        return true;
    default:
        return CSimCommands(m_sim).OnUpdateCommand(ui);
    }
}

void CGraphView::OnRotate(int id) {
    if (m_doc == nullptr)
        return;
    // A left turn is three steps and a right turn one, so a left rotation equals three right ones.
    const int step = id == ID_ROTATE_LEFT ? 3 : 1;
    // While a group is being pasted the rotation turns it, not the selection.
    if (m_paste) {
        RotatePaste(step);
        return;
    }
    // The preview turns first, so that the redraw of the rebuild shows it turned.
    if (m_preview.m_type == TJunction)
        m_preview.Rotate(step);
    m_doc->RotateSelection(step);
}

void CGraphView::OnEditPaste() {
    NodeGroup group;
    QString message;
    // On failure nothing is pasted, and the clipboard's reason goes to the status bar when a shell
    // is there.
    if (!TakeGroupFromClipboard(group, message)) {
        if (IViewShell* shell = GetViewShell())
            shell->ShowStatusMessage(message);
        return;
    }
    BeginPaste(std::move(group));
}

void CGraphView::OnEditDuplicate() {
    if (m_doc != nullptr)
        BeginPaste(CopySelection(*m_doc));
}

void CGraphView::OnGoToError(int direction) {
    if (m_doc == nullptr || m_doc->m_errors.empty())
        return;
    const int count = static_cast<int>(m_doc->m_errors.size());
    // The index wraps around: with 3 errors, 2 plus 1 gives 0, and 0 minus 1 gives (0 - 1 + 3) % 3
    // = 2. Before the first call (-1), or when the list has shrunk below the index, next starts at
    // 0 and previous at count - 1.
    m_errorIndex = m_errorIndex < 0 || m_errorIndex >= count
                       ? (direction > 0 ? 0 : count - 1)
                       : (m_errorIndex + direction + count) % count;
    // The error display is turned on so that the error scrolled to is drawn.
    m_showErrors = true;
    const Rect r = CellRectToPixels(m_doc->m_errors[static_cast<std::size_t>(m_errorIndex)]);
    const QSize client = viewport()->size();
    // This centres the error's pixel rectangle in the viewport; the scroll bar clamps values
    // outside its range, so an error near an edge stays off centre.
    horizontalScrollBar()->setValue((r.left + r.right) / 2 - client.width() / 2);
    verticalScrollBar()->setValue((r.top + r.bottom) / 2 - client.height() / 2);
    RedrawNow();
    if (IViewShell* shell = GetViewShell())
        shell->ShowStatusMessage(
            tr("Erreur de connexion %1 sur %2.").arg(m_errorIndex + 1).arg(count));
}

void CGraphView::OnZoom(int id) {
    if (StepZoom(id))
        RedrawNow();
}

bool CGraphView::StepZoom(int id) {
    // The enable state is checked through OnUpdateCommand, so a disabled step returns false and
    // leaves the cell size unchanged.
    CCmdUI ui(id);
    OnUpdateCommand(ui);
    if (!ui.m_enabled)
        return false;
    SetCellSize(m_cellSize + (id == ID_VIEW_ZOOMIN ? ZoomStep : -ZoomStep));
    return true;
}

void CGraphView::OnViewGrid() {
    m_showGrid = !m_showGrid;
    // The dots are part of a running simulation's background.
    m_simFrame.Invalidate();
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
    // Cancelling the dialog, or accepting with no file, leaves the current log as it is.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    // A true result means the log opened, and nothing more is shown; only a failure warns.
    if (m_sim.OpenLog(QFile::encodeName(path).toStdString()))
        return;
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                         tr("Impossible d'ouvrir le fichier journal %1.").arg(path));
}

void CGraphView::SetHeatmap(HeatmapMeasure measure) {
    // The measure is set before WantCounters so that the counter request takes the new field;
    // counting per unit runs only for a real measure.
    m_heatmap.SetMeasure(measure);
    WantCounters(CurrentGeometry());
    m_sim.SetUnitCounting(measure != HeatmapMeasure::None);
    m_heatmapSliceAt = -1; // the next tick draws the whole window
    // With the count cleared, the next paint shows the copy's step count rather than a count from
    // the previous measure.
    m_legendCount.reset();
    viewport()->update();
    emit heatmapChanged();
}
