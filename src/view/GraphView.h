#pragma once

#include "model/DocObserver.h"
#include "model/Geometry.h"
#include "model/Node.h"
#include "model/NodeGroup.h"
#include "sim/SimController.h"
#include "view/CellPainter.h"
#include "view/CmdTarget.h"
#include "view/HeatmapOverlay.h"
#include "view/SimFrame.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class CDoc;
class CPixelCanvas;
struct CEditTools;
class IRandomSource;

// The window onto a circuit: draws the network (or its running traffic), edits it with the
// current tool, and owns one simulation of its own. One per circuit window; several views may
// show one document.
//
// Only the visible part of the picture is ever drawn: what the window shows is that part of the
// whole grid picture (margins beyond it in the window colour). The view must be destroyed before
// its document.
class CGraphView : public QAbstractScrollArea,
                   public IDocObserver,
                   public ISimHost,
                   public CCmdTarget {
    Q_OBJECT
public:
    static constexpr int MinCellSize = 16;
    static constexpr int MaxCellSize = 60;
    static constexpr int ZoomStep = 4;

    // `tools` (the current tool, the properties of new nodes) is the application's and outlives
    // the view. A simulation drawing from a random source of its own, seeded from the clock.
    CGraphView(CDoc* doc, const CEditTools& tools, QWidget* parent = nullptr);
    // A simulation drawing from `random` (tests and benchmarks give a fixed seed).
    CGraphView(CDoc* doc, const CEditTools& tools, IRandomSource& random, QWidget* parent = nullptr);
    ~CGraphView() override;

    CDoc* GetDocument() const { return m_doc; }

    // Called by the shell when this view's window gains (true) or loses (false) activation.
    void OnActivateView(bool activate);

    // The view's command map (zoom, grid, errors, rotation, simulation, log).
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    // Pixel of the whole grid picture under a point given in screen coordinates.
    Point ViewPixelFromGlobal(const QPoint& global) const;
    // Top-left view pixel shown in the window.
    Point ScrollPosition() const;

    CSimController& Sim() { return m_sim; }
    const CSimController& Sim() const { return m_sim; }
    // The heatmap drawn over the running simulation; off by default. Choosing a measure starts
    // the per-unit counting (from now, or from the next start); none stops it.
    const CHeatmapOverlay& Heatmap() const { return m_heatmap; }
    void SetHeatmap(HeatmapMeasure measure);
    // The road units [first, last) whose heatmap counts the overview reads from the run's
    // copy next (none: {0, 0}); from the next copy on.
    void SetOverviewRoads(std::pair<std::size_t, std::size_t> roads);
    // The clock of the heatmap's rolling redraw, in milliseconds: tests set their own; empty,
    // the view's own timer.
    std::function<qint64()> m_heatmapClock;
    // The step count the window's legend shows (none before the heatmap's first paint).
    std::optional<std::int64_t> LegendCount() const { return m_legendCount; }

    // Zoom: the cell size and everything that follows from it (picture size, scroll range).
    void SetCellSize(int size);
    Point PixelToCell(Point pixel) const;
    Point PixelToUnit(Point pixel) const;
    Rect CellRectToPixels(const Rect& cells) const;

    // The preview node of the node tools.
    const CNode& Preview() const { return m_preview; }

    // Picture export (GraphViewExport.cpp). The view pixels of the whole picture shown in the
    // window, and `area` of the picture drawn into `band` (RGB32, area's size) as the window
    // shows it: the editing picture without the passing preview of the node tools, or the
    // running simulation.
    QRect VisiblePicture() const;
    void RenderPicture(QImage& band, const QRect& area);
    // Paste and duplicate: the group follows the pointer like a node tool's preview until a
    // click places it (one undo step) or Escape cancels.
    void BeginPaste(NodeGroup group);
    void CancelPaste();
    bool IsPasting() const { return m_paste.has_value(); }
    const NodeGroup* PasteGroup() const { return m_paste ? &*m_paste : nullptr; }
    // Where the group's top-left cell would go, and whether the group fits there.
    Point PasteCell() const { return m_pasteAt; }
    bool PasteFits() const;
    // Advances the run to `target` without drawing, with a progress dialog (GraphViewTime.cpp).
    void RunUntil(std::int64_t target);
    QProgressDialog* RunUntilDialog() const { return m_untilProgress; }

    int m_cellSize = 32;
    int m_unitSize = 16;
    bool m_showGrid = true;
    bool m_showErrors = true;
    int m_pixelWidth = 1;
    int m_pixelHeight = 1;

signals:
    // The document's modified flag, title or path changed: captions follow.
    void documentStateChanged();
    // The network drawn changed (an edit, a new grid size).
    void networkChanged();
    // A simulation tick ran, or the simulation started or stopped.
    void simulationChanged();
    // Another heatmap measure was chosen (or none).
    void heatmapChanged();

protected:
    // IDocObserver
    void OnUpdate(int hint) override;
    void OnDocStateChanged() override;
    void OnNodesDeleting(const std::vector<const CNode*>& nodes) override;
    void OnNetworkEdited(bool shapeChanged) override;

    // ISimHost
    void SetTimer(int intervalMs) override;
    void KillTimer() override;
    bool TickDue() const override;
    void ShowMessage(int stringId) override;
    void RedrawNow() override;
    void RefreshStatusPanes() override;
    void RenderSimBackground() override;
    void ReportLogError(const std::string& message) override;
    void WakeForTick() override;
    CounterRequest CountersWanted() const override;
    void ShowStatus(const std::string& message) override;
    void RunUntilProgress() override;

    // Qt events, handed on to the handlers below.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // GraphViewWheel.cpp: scrolling by cells, Ctrl+wheel zoom.
    void wheelEvent(QWheelEvent* event) override;

private:
    CGraphView(CDoc* doc, const CEditTools& tools, std::unique_ptr<IRandomSource> own, IRandomSource* random,
               QWidget* parent);

    // Life cycle (GraphView.cpp)
    void AllocSimArrays();
    void OnGridResized();
    void UpdateScrollBars();

    // Commands (GraphViewCommands.cpp)
    void OnRotate(int id);
    void OnZoom(int id);
    // One zoom step when the command is enabled, without drawing; true if the zoom changed.
    bool StepZoom(int id);
    void OnViewGrid();
    void OnViewErrors();
    void OnLogFile();
    void OnEditPaste();
    void OnEditDuplicate();
    // Scrolls the next (+1) or previous (-1) connection error into the middle of the window,
    // turning the error display on.
    void OnGoToError(int direction);

    // Time control (GraphViewTime.cpp)
    void OnChooseSeed();
    void OnRunUntil();
    void OnCopyRunCommand();

    // Paste (GraphViewPaste.cpp)
    void MovePaste(Point pixel);
    void PlacePaste();
    void RotatePaste(int step);
    void DrawPastePreview(QPainter& painter);

    // Drawing (GraphViewDraw.cpp)
    FrameGeometry CurrentGeometry() const;
    void OnDraw(QPainter& painter, const QRegion& exposed);
    // The network into a canvas clipped to the part drawn: the editing picture without the
    // preview, or the simulation background.
    void DrawNetwork(CPixelCanvas& canvas, bool simBackground);
    void RenderEditFrame(const FrameGeometry& geometry);
    bool EditFrameCurrent() const;
    // Brings the preview drawn in the editing frame in line with m_preview; the view pixels that
    // changed.
    QRect SyncPreview();
    QRect DrawPreview(CPixelCanvas& canvas);
    // The preview moved: the pixels it left and those it covers now are repainted at once.
    void RedrawPreview();
    void SetBand(const std::optional<QRect>& band);
    void DrawBand(QPainter& painter);

    // Mouse (GraphViewMouse.cpp); points in client pixels.
    void OnLButtonDown(bool ctrl, const QPoint& point);
    void OnMouseMove(bool ctrl, bool leftDown, const QPoint& point);
    void OnLButtonUp(bool ctrl, const QPoint& point);
    void OnRButtonDown();
    void ResolvePendingClick(bool drag);
    void MoveSelectionTo(Point pixel);
    void SelectByBand(bool ctrl, Point releasePixel);
    void MovePreview(bool leftDown, Point pixel);
    void UpdateCursor(const QPoint& point, Qt::MouseButtons buttons);
    bool LeftButtonBlocked() const;
    Point ToViewPixel(const QPoint& point) const;

    const CEditTools& m_tools;
    // The random source of this view's simulation when the view owns it.
    std::unique_ptr<IRandomSource> m_ownRandom;
    CDoc* m_doc = nullptr;
    CSimController m_sim;
    CCellPainter m_painter;
    QTimer m_timer;

    // Only the preview's footprint is stamped, so this holds at most one node's cells.
    std::vector<GridCell> m_scratchGrid;

    // The editing picture of the window: the network, rendered again after every change of the
    // document, the zoom, the scroll position or the size, and the preview over it. The pixels
    // under the preview are kept so that moving it redraws only where it was and where it is.
    QImage m_editFrame;
    FrameGeometry m_editGeometry;
    bool m_networkDirty = true;
    std::optional<CNode> m_drawnPreview;
    QImage m_underPreview;
    QRect m_underPreviewRect;
    // The picture while the simulation runs.
    CSimFrame m_simFrame;
    // The arrow of each unit of the run (row by row), asked of the run the first time it is
    // drawn: a zoom or a scroll draws the same arrows again. Cleared when a run is built.
    std::vector<std::int8_t> m_arrowHeadings;
    CHeatmapOverlay m_heatmap;
    // The heatmap's values change at every tick, also where no car moved, but slowly: each tick
    // draws again a slice of the window's rows besides what changed, so that every row is drawn
    // at least once per HeatmapRedrawMs, and each tick pays only its share.
    static constexpr qint64 HeatmapRedrawMs = 250;
    // From this unit size (window pixels) on, a slice draws only the units the tint covers.
    static constexpr int HeatmapSliceByUnitsFrom = 16;
    void RepaintWithHeatmap(const QRegion& changed);
    qint64 HeatmapNow() const { return m_heatmapClock ? m_heatmapClock() : m_heatmapTimer.elapsed(); }
    QElapsedTimer m_heatmapTimer;
    // The window's next row of the rolling slices, and the clock's reading at the last slice
    // (-1: none yet, the next tick draws the whole window).
    int m_heatmapRow = 0;
    qint64 m_heatmapSliceAt = -1;
    qint64 m_heatmapOwed = 0; // rows times milliseconds: due (above 0) or drawn ahead (below)
    // Draws the rest of the window once the ticks stop (pause, single step) in the middle of a
    // round of slices.
    QTimer m_heatmapCatchUp;
    QElapsedTimer m_heatmapLastSlice; // wall time, whatever clock the slices follow
    // The step count the window's legend shows, kept from tick to tick and brought up to date
    // once per round of the slices or when the whole legend is drawn outside a tick: its line
    // laid out a few times a second rather than at every tick (unset: the next paint takes
    // the copy's).
    std::optional<std::int64_t> m_legendCount;
    bool m_tickPaint = false; // in RepaintWithHeatmap's repaints
    // Part of the window was drawn without the heatmap's values (the copy did not reach it):
    // the next tick draws the whole window again.
    bool m_heatmapShort = false;
    // What the run's copy takes of the counters at the end of a tick: the heatmap's measure,
    // for the units in and around the window and the overview's band. Read by the worker.
    void WantCounters(const FrameGeometry& g);
    mutable std::mutex m_counterMutex;
    CounterRequest m_counterRequest{.whole = false};

    QPoint m_lastMouse{0, 0};
    Point m_dragStart{0, 0};
    CNode m_preview;
    // The left button went down in this view and has not come up since.
    bool m_leftPressSeen = false;
    // A release this view did not see the press of leaves the selection alone.
    bool m_movingSelection = true;
    Offset m_moveOffset{0, 0};
    // The document's number for the drag in progress: its moves make one undo step.
    int m_drag = 0;

    // A press of the selection tool waiting to become a click or a drag.
    struct PendingPress {
        QPoint client;
        Point pixel;
        Point cell;
        bool ctrl = false;
    };
    std::optional<PendingPress> m_pending;
    // Esc turned the press into a click: the rest of it (moves, release) is ignored.
    bool m_pressDismissed = false;
    // A drag holds the mouse from its press to its release.
    bool m_captured = false;
    // The rubber band being drawn, in view pixels.
    std::optional<QRect> m_band;
    // Parts of a wheel notch not acted on yet (fine-grained wheels and touchpads), in eighths
    // of a degree.
    QPoint m_wheelRest{0, 0};
    int m_zoomRest = 0;

    // The error last scrolled to by OnGoToError; -1 before the first.
    int m_errorIndex = -1;

    // The group being pasted, drawn over the picture by a transparent child of the viewport.
    std::optional<NodeGroup> m_paste;
    Point m_pasteAt{0, 0};
    QWidget* m_pasteOverlay = nullptr;

    // The progress of a run until, while one runs.
    QPointer<QProgressDialog> m_untilProgress;
};
