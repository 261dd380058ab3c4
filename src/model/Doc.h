#pragma once

#include "model/DocEdit.h"
#include "model/DocObserver.h"
#include "model/Geometry.h"
#include "model/GridCell.h"
#include "model/Language.h"
#include "model/Node.h"

#include <cstdint>
#include <experimental/propagate_const>
#include <memory>
#include <string>
#include <vector>

struct CircuitData;

// One open circuit: grid size, the nodes in insertion order, the grid stamped from them and the
// connection errors found in it. The document makes every change itself: each one re-stamps the
// grid, re-checks the errors, tells the views and hands a reversible record of itself to the
// edit listener. From outside, nodes and grid are read-only.
class CDoc {
public:
    static constexpr int MaxGridSize = 1000;
    static constexpr int NewGridSize = 20;
    // A field of the values given to SetSelectionProps that leaves each node's own value.
    static constexpr std::int32_t KeepValue = -1;

    // Nodes are reached through const pointers from outside.
    using NodeList = std::vector<std::experimental::propagate_const<std::unique_ptr<CNode>>>;

    CDoc();
    ~CDoc();
    CDoc(const CDoc&) = delete;
    CDoc& operator=(const CDoc&) = delete;
    // --- Document life cycle and views -------------------------------------------------------
    void AddView(IDocObserver* view);
    void RemoveView(IDocObserver* view);
    const std::vector<IDocObserver*>& GetViews() const { return m_views; }
    void UpdateAllViews(int hint);

    void SetModifiedFlag(bool modified = true);
    bool IsModified() const { return m_modified; }
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(const std::string& path);
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title);

    // An empty 20 x 20 circuit, not modified.
    void OnNewDocument();
    // Reads a circuit file. On failure `error` says what is wrong and the document is untouched.
    bool OnOpenDocument(const std::string& path, std::string& error,
                        Language language = Language::French);
    // Writes through a temporary file renamed over the target: an existing file is never left
    // half-written. On success the path is taken and the modified flag cleared.
    bool OnSaveDocument(const std::string& path, std::string& error,
                        Language language = Language::French);
    // Replaces the whole network by `data`, as a load does. Data the reader would refuse is
    // refused here too, and the document is left untouched.
    bool LoadFrom(const CircuitData& data, std::string& error,
                  Language language = Language::French);
    CircuitData ToCircuitData() const;

    // --- Queries --------------------------------------------------------------------------
    Rect GetGridRect() const { return {0, 0, m_width, m_height}; }
    bool IsInGrid(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    const GridCell* GetCell(int x, int y) const;
    bool CanPlace(const CNode& node, bool ignoreSelected) const;
    bool HasSelection() const;
    // Smallest grid that keeps every node whole: the furthest right and bottom exact edges.
    Size GetGridSizeLimits() const;

    // --- Changes (each one a single undoable step) ------------------------------------------
    // Adds a copy of `node` when it fits; returns it, or null when refused.
    const CNode* AddNode(const CNode& node);
    // Adds copies of `nodes` shifted by (dx, dy) when every one fits, replacing the selection by
    // them. False (and nothing changes) when one does not fit.
    bool PasteNodes(const std::vector<CNode>& nodes, int dx, int dy);
    void DeleteSelection();
    // Shifts every selected node by (dx, dy) cells when all of them fit there, then rebuilds.
    // Moves made with the same non-zero `drag` (see BeginDrag) are one step.
    bool MoveSelection(int dx, int dy, int drag = 0);
    int BeginDrag() { return ++m_lastDrag; }
    // Turns every selected node (keeping on until it fits). A turn that changes nothing is no
    // change: the document stays unmodified. True when a node turned.
    bool RotateSelection(int step);
    // Writes every field of `values` that is not KeepValue into each selected node. True when a
    // node was selected (the values then count as applied, changed or not).
    bool SetSelectionProps(const NodeProps& values);
    // Takes a new size (each side 0..1000, not cutting a node) and reallocates; false leaves
    // everything unchanged.
    bool ResizeGrid(int width, int height);

    // --- Selection (not a change of the circuit) ---------------------------------------------
    void SetAllSelected(NodeState state);
    // Selects `node`, or toggles it between Unselected and Selected. Sends nothing.
    void SelectNode(const CNode* node, bool toggle);
    // Selects the node covering each cell of `cells` that lies in the grid. Sends nothing.
    void SelectNodesInCells(const Rect& cells);
    void NotifySelectionChanged();
    // Tells the views that `edit` was made, undone or redone.
    void NotifyEdited(const CDocEdit& edit);
    // The tool changed: a node tool clears the selection; the views take the new preview.
    void OnToolChanged(bool nodeTool);

    void RebuildGrid(bool markModified);
    void CheckErrors();
    void DeleteContents();

    // --- Listeners of this document ----------------------------------------------------------
    // The Properties window, told when the selection changes.
    void SetSelectionListener(ISelectionListener* listener) { m_selectionListener = listener; }
    // The undo stack, handed every change once made.
    void SetEditListener(IEditListener* listener) { m_editListener = listener; }

    // Read-only views of the network for drawing, simulation and tests.
    const int& m_width = m_gridWidth;
    const int& m_height = m_gridHeight;
    const NodeList& m_nodes = m_nodeList;
    const std::vector<Rect>& m_errors = m_errorList;
    const std::vector<GridCell>& m_grid = m_cells;

private:
    friend class CAddEdit;
    friend class CDeleteEdit;
    friend class CMoveEdit;
    friend class CRotateEdit;
    friend class CPropsEdit;
    friend class CResizeEdit;

    bool AllocateGrid(int width, int height, std::vector<GridCell>& grid) const;
    // Allocates the current size's cells, then HintGridResized and a rebuild. When the grid
    // cannot be allocated the document keeps its previous grid, and false is returned.
    bool ReallocGrid();
    bool SetGridSize(int width, int height);
    void NotifyNodesDeleting(const std::vector<const CNode*>& doomed);
    void NotifyNodesDeleting(bool selectedOnly);
    bool SelectionFitsShiftedBy(int dx, int dy) const;
    CNodeSet SelectedSet() const;
    void RestoreSelection(const CNodeSet& selection);
    void ShiftNodes(const CNodeSet& nodes, int dx, int dy);
    CNode& NodeAt(std::uint32_t index) { return *m_nodeList[index]; }
    void Record(std::unique_ptr<CDocEdit> edit);

    int m_gridWidth = NewGridSize;
    int m_gridHeight = NewGridSize;
    NodeList m_nodeList;
    std::vector<Rect> m_errorList;
    std::vector<GridCell> m_cells;

    std::vector<IDocObserver*> m_views;
    ISelectionListener* m_selectionListener = nullptr;
    IEditListener* m_editListener = nullptr;
    int m_lastDrag = 0;
    bool m_modified = false;
    std::string m_pathName;
    std::string m_title;
};
