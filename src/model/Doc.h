#pragma once

#include "model/CmdTarget.h"
#include "model/DocObserver.h"
#include "model/Geometry.h"
#include "model/GridCell.h"
#include "model/Language.h"
#include "model/Node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CircuitData;

// One open circuit: grid size, the nodes in insertion order, the grid stamped from them and the
// connection errors found in it. Every change of the nodes re-stamps the grid, re-checks the
// errors and tells the views.
class CDoc : public CCmdTarget {
public:
    static constexpr int MaxGridSize = 1000;
    static constexpr int NewGridSize = 20;

    CDoc();
    ~CDoc() override;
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
    bool LoadFrom(const CircuitData& data, std::string& error);
    CircuitData ToCircuitData() const;

    // --- Queries --------------------------------------------------------------------------
    Rect GetGridRect() const { return {0, 0, m_width, m_height}; }
    bool IsInGrid(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    GridCell* GetCell(int x, int y);
    const GridCell* GetCell(int x, int y) const;
    bool CanPlace(const CNode& node, bool ignoreSelected) const;
    bool HasSelection() const;
    // Smallest grid that keeps every node whole: the furthest right and bottom exact edges.
    Size GetGridSizeLimits() const;

    // --- Changes --------------------------------------------------------------------------
    // Adds a copy of `node` when it fits; returns it, or null when refused.
    CNode* AddNode(const CNode& node);
    void DeleteSelection();
    void SetAllSelected(NodeState state);
    // Selects `node`, or toggles it between Unselected and Selected. Sends nothing.
    void SelectNode(CNode* node, bool toggle);
    void NotifySelectionChanged();
    // Shifts every selected node by (dx, dy) cells when all of them fit there, then rebuilds.
    bool MoveSelection(int dx, int dy);
    // Turns every selected node (keeping on until it fits), then rebuilds and marks modified.
    void RotateSelection(int step);
    void RebuildGrid(bool markModified);
    void CheckErrors();
    // Allocates m_width x m_height cells, then HintGridResized and a rebuild. When the grid
    // cannot be allocated the document keeps its previous size and grid, and false is returned.
    bool ReallocGrid();
    // Takes a new size (each side 0..1000) and reallocates; false leaves everything unchanged.
    bool ResizeGrid(int width, int height);
    void DeleteContents();

    // --- Commands -------------------------------------------------------------------------
    void OnTool(int id);
    void OnGridSize();
    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    static void SetSelectionListener(ISelectionListener* listener);
    static void SetUi(IDocUi* ui);

    int m_width = NewGridSize;
    int m_height = NewGridSize;
    std::vector<std::unique_ptr<CNode>> m_nodes;
    std::vector<Rect> m_errors;
    std::vector<GridCell> m_grid;

private:
    bool AllocateGrid(int width, int height, std::vector<GridCell>& grid) const;
    void NotifyNodesDeleting(bool selectedOnly);
    bool SelectionFitsShiftedBy(int dx, int dy);

    std::vector<IDocObserver*> m_views;
    bool m_modified = false;
    std::string m_pathName;
    std::string m_title;
};
