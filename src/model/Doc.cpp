/*
 * Keeps one circuit's nodes, grid size, stamped cell grid and error list, and routes every change
 * through CDocEdit objects. A change builds an edit, applies it to the document, then passes it to
 * Record, which tells the views and hands the edit to the edit listener. Applying an edit usually
 * ends in RebuildGrid, which re-stamps every node, re-runs CheckErrors, redraws and sets the
 * modified flag. Views are told before nodes are destroyed, so they can drop pointers first.
 * Loading and resizing build new storage aside and swap it in only once nothing can fail.
 */
#include "model/Doc.h"

#include "model/CircuitFile.h"
#include "model/Direction.h"

#include <algorithm>
#include <new>

// Sizes the cell vector from the member defaults of m_gridWidth and m_gridHeight, giving an empty
// grid of that size with no nodes.
CDoc::CDoc() { AllocateGrid(m_gridWidth, m_gridHeight, m_cells); }

// Views still registered hear about every node before the list is destroyed, so none keeps a
// pointer into freed nodes.
CDoc::~CDoc() { NotifyNodesDeleting(false); }

// --- Document life cycle and views -------------------------------------------------------------

void CDoc::AddView(IDocObserver* view) {
    // A view already in the list is not added again, so it receives one call per notification.
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDoc::RemoveView(IDocObserver* view) { std::erase(m_views, view); }

void CDoc::UpdateAllViews(int hint) {
    // A view may close itself while handling the hint; work on a copy of the list.
    const std::vector<IDocObserver*> views = m_views;
    // A view removed by an earlier view's handler is still in the copy, so it is looked up again
    // and skipped.
    for (IDocObserver* v : views)
        if (std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(hint);
}

void CDoc::SetModifiedFlag(bool modified) {
    // Setting the same value again sends no OnDocStateChanged.
    if (m_modified == modified)
        return;
    m_modified = modified;
    // The loop runs over a temporary copy, so a view may remove itself from m_views inside its
    // handler.
    for (IDocObserver* v : std::vector<IDocObserver*>(m_views))
        v->OnDocStateChanged();
}

void CDoc::SetPathName(const std::string& path) {
    m_pathName = path;
    for (IDocObserver* v : std::vector<IDocObserver*>(m_views))
        v->OnDocStateChanged();
}

void CDoc::SetTitle(const std::string& title) {
    m_title = title;
    for (IDocObserver* v : std::vector<IDocObserver*>(m_views))
        v->OnDocStateChanged();
}

void CDoc::OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
}

bool CDoc::OnOpenDocument(const std::string& path, std::string& error, Language language) {
    // Read and validation both come before any member changes, so a failed open leaves the
    // document and its path as they were.
    CircuitReadResult result = ReadCircuitFile(path, language);
    if (!result.ok) {
        error = result.error;
        return false;
    }
    if (!LoadFrom(result.data, error, language))
        return false;
    // The path and clean flag are taken only after LoadFrom has succeeded.
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CDoc::OnSaveDocument(const std::string& path, std::string& error, Language language) {
    // The whole circuit is serialised in memory first; when the write fails, the path and modified
    // flag stay unchanged.
    const std::vector<std::uint8_t> bytes = WriteCircuit(ToCircuitData());
    if (!WriteFileAtomically(path, bytes, error, language))
        return false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CDoc::LoadFrom(const CircuitData& data, std::string& error, Language language) {
    // The list must never hold a node that cannot be stamped, whoever built `data`.
    if (std::string problem = CircuitDataProblem(data, language); !problem.empty()) {
        error = std::move(problem);
        return false;
    }
    // Build everything aside first, so that a failure leaves the document as it was.
    std::vector<GridCell> grid;
    NodeList nodes;
    try {
        if (!AllocateGrid(data.width, data.height, grid)) {
            error = InLanguage(language, "Mémoire insuffisante pour une grille de cette taille.",
                               "Not enough memory for a grid of this size.");
            return false;
        }
        nodes.reserve(data.nodes.size());
        for (const NodeRecord& r : data.nodes) {
            auto node = std::make_unique<CNode>();
            // The cast takes the stored number as a node kind, which CircuitDataProblem has
            // already accepted.
            node->SetType(static_cast<NodeType>(r.type));
            node->m_x = r.x;
            node->m_y = r.y;
            node->m_orientation = r.orientation;
            node->m_length = r.length;
            node->m_props = r.props;
            nodes.push_back(std::move(node));
        }
    } catch (const std::bad_alloc&) {
        error = InLanguage(language, "Mémoire insuffisante pour charger ce circuit.",
                           "Not enough memory to load this circuit.");
        return false;
    }
    // From here on nothing can fail. Views hear about the old nodes while they are still alive,
    // then the new list and grid are swapped in. HintGridResized goes out before the rebuild
    // stamps the grid. RebuildGrid(false) leaves the modified flag alone.
    NotifyNodesDeleting(false);
    m_nodeList = std::move(nodes);
    m_gridWidth = data.width;
    m_gridHeight = data.height;
    m_cells = std::move(grid);
    UpdateAllViews(HintGridResized);
    RebuildGrid(false);
    return true;
}

CircuitData CDoc::ToCircuitData() const {
    CircuitData data;
    // m_width and m_height are the read-only aliases of m_gridWidth and m_gridHeight.
    data.width = m_width;
    data.height = m_height;
    data.nodes.reserve(m_nodes.size());
    for (const auto& n : m_nodes)
        data.nodes.push_back({n->m_type, n->m_x, n->m_y, n->m_orientation, n->m_length, n->m_props});
    return data;
}

// --- Queries -----------------------------------------------------------------------------------

const GridCell* CDoc::GetCell(int x, int y) const {
    if (!IsInGrid(x, y))
        return nullptr;
    // Cells are stored row by row: with a width of 20, cell (3, 2) is at index 2 * 20 + 3 = 43.
    return &m_cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_gridWidth) +
                    static_cast<std::size_t>(x)];
}

bool CDoc::CanPlace(const CNode& node, bool ignoreSelected) const {
    const Rect r = node.GetFootprint(true);
    // The right and bottom edges are exclusive. In a 20-wide grid, a footprint whose right edge is
    // 20 still fits, while 21 is refused.
    if (r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height)
        return false;
    for (const auto& q : m_nodes) {
        // Compared by address, so a node already in the list can be tested where it stands without
        // colliding with itself.
        if (q.get() == &node)
            continue;
        // With ignoreSelected, every selected node is skipped. A selection being moved is then
        // tested only against the nodes that stay put.
        if (ignoreSelected && q->m_state != Unselected)
            continue;
        if (r.Intersects(q->GetFootprint(true)))
            return false;
    }
    return true;
}

bool CDoc::HasSelection() const {
    return std::any_of(m_nodes.begin(), m_nodes.end(),
                       [](const auto& n) { return n->m_state != Unselected; });
}

Size CDoc::GetGridSizeLimits() const {
    Size limits;
    for (const auto& n : m_nodes) {
        const Rect r = n->GetFootprint(true);
        // Each limit is the largest right or bottom footprint edge over all nodes. ResizeGrid
        // refuses any size below these limits.
        limits.cx = std::max(limits.cx, r.right);
        limits.cy = std::max(limits.cy, r.bottom);
    }
    return limits;
}

// --- Changes -----------------------------------------------------------------------------------

void CDoc::NotifyEdited(const CDocEdit& edit) {
    const bool shape = edit.ChangesShape();
    for (IDocObserver* v : m_views)
        v->OnNetworkEdited(shape);
}

void CDoc::Record(std::unique_ptr<CDocEdit> edit) {
    // Views hear about the edit before the edit is moved away; after OnEdit the local pointer is
    // empty.
    NotifyEdited(*edit);
    if (m_editListener != nullptr)
        m_editListener->OnEdit(std::move(edit));
}

const CNode* CDoc::AddNode(const CNode& node) {
    // The list only ever holds real nodes: a template without a kind adds nothing.
    if (!node.IsValidNetworkNode() || !CanPlace(node, false))
        return nullptr;
    auto edit = std::make_unique<CAddEdit>(std::vector<CNode>{node}, false, CNodeSet{});
    edit->Apply(*this);
    Record(std::move(edit));
    // CAddEdit appends its copies, so the new node is the last entry of the list.
    return m_nodeList.back().get();
}

bool CDoc::PasteNodes(const std::vector<CNode>& nodes, int dx, int dy) {
    if (nodes.empty())
        return false;
    std::vector<CNode> placed;
    placed.reserve(nodes.size());
    // All or nothing: every shifted copy is checked against the document before anything is added.
    // The first copy that does not fit ends the paste with no change.
    for (const CNode& n : nodes) {
        CNode copy;
        copy.CopyFrom(n);
        copy.m_x += dx;
        copy.m_y += dy;
        if (!copy.IsValidNetworkNode() || !CanPlace(copy, false))
            return false;
        placed.push_back(copy);
    }
    // The group must not overlap itself either.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            if (placed[i].GetFootprint(true).Intersects(placed[j].GetFootprint(true)))
                return false;
    // The current selection is captured here, before Apply clears it, so that undoing the paste
    // can bring it back.
    auto edit = std::make_unique<CAddEdit>(std::move(placed), true, SelectedSet());
    edit->Apply(*this);
    Record(std::move(edit));
    return true;
}

void CDoc::NotifyNodesDeleting(const std::vector<const CNode*>& doomed) {
    // An empty list sends nothing to the views.
    if (doomed.empty())
        return;
    for (IDocObserver* v : std::vector<IDocObserver*>(m_views))
        v->OnNodesDeleting(doomed);
}

void CDoc::NotifyNodesDeleting(bool selectedOnly) {
    std::vector<const CNode*> doomed;
    // With selectedOnly false, every node in the list is reported.
    for (const auto& n : m_nodeList)
        if (!selectedOnly || n->m_state != Unselected)
            doomed.push_back(n.get());
    NotifyNodesDeleting(doomed);
}

void CDoc::DeleteSelection() {
    std::vector<std::pair<std::uint32_t, CNode>> removed;
    // Positions are gathered in ascending order, which CDeleteEdit relies on when it removes and
    // later re-inserts them.
    for (std::size_t i = 0; i < m_nodeList.size(); ++i)
        if (m_nodeList[i]->m_state != Unselected)
            removed.emplace_back(static_cast<std::uint32_t>(i), *m_nodeList[i]);
    // With nothing selected, no edit is made and nothing is recorded.
    if (removed.empty())
        return;
    auto edit = std::make_unique<CDeleteEdit>(std::move(removed));
    edit->Apply(*this);
    Record(std::move(edit));
}

void CDoc::SetAllSelected(NodeState state) {
    // Selection is not an edit: nothing is recorded and the modified flag is untouched.
    for (auto& n : m_nodeList)
        n->m_state = state;
    UpdateAllViews(HintRedraw);
    NotifySelectionChanged();
}

void CDoc::NotifySelectionChanged() {
    if (m_selectionListener != nullptr)
        m_selectionListener->LoadSelection(this);
}

void CDoc::OnToolChanged(bool nodeTool) {
    // Only a node tool clears the selection. Any tool change then sends HintToolChanged.
    if (nodeTool)
        SetAllSelected(Unselected);
    UpdateAllViews(HintToolChanged);
}

CNodeSet CDoc::SelectedSet() const {
    CNodeSet set;
    // Positions are added in ascending order, as CNodeSet::Add requires.
    for (std::size_t i = 0; i < m_nodeList.size(); ++i)
        if (m_nodeList[i]->m_state != Unselected)
            set.Add(static_cast<std::uint32_t>(i));
    return set;
}

void CDoc::RestoreSelection(const CNodeSet& selection) {
    for (auto& n : m_nodeList)
        n->m_state = Unselected;
    selection.ForEach([this](std::uint32_t i) {
        // Positions beyond the current list length are ignored.
        if (i < m_nodeList.size())
            NodeAt(i).m_state = Selected;
    });
}

bool CDoc::SetSelectionProps(const NodeProps& values) {
    CNodeSet nodes;
    std::vector<NodeProps> before;
    bool changes = false;
    for (std::size_t i = 0; i < m_nodeList.size(); ++i) {
        const CNode& n = *m_nodeList[i];
        if (n.m_state == Unselected)
            continue;
        nodes.Add(static_cast<std::uint32_t>(i));
        // Old properties are stored in ascending position order, the same order CNodeSet::ForEach
        // later yields for Revert.
        before.push_back(n.m_props);
        // A change counts only for a field that is not KeepValue and differs from the node's
        // current value.
        for (int f = 0; f < NodeProps::FieldCount; ++f)
            changes = changes || (values.Field(f) != KeepValue && values.Field(f) != n.m_props.Field(f));
    }
    if (nodes.IsEmpty())
        return false;
    // Values that change nothing are applied all the same, but make no step.
    if (!changes)
        return true;
    auto edit = std::make_unique<CPropsEdit>(std::move(nodes), values, std::move(before));
    edit->Apply(*this);
    Record(std::move(edit));
    return true;
}

void CDoc::RebuildGrid(bool markModified) {
    // Every cell is reset before any stamping, so cells left by a node that moved or was removed
    // do not linger.
    std::fill(m_cells.begin(), m_cells.end(), GridCell{});
    for (const auto& n : m_nodeList)
        n->Stamp(m_cells.data(), m_gridWidth, m_gridHeight);
    CheckErrors();
    UpdateAllViews(HintRedraw);
    if (markModified)
        SetModifiedFlag(true);
}

void CDoc::CheckErrors() {
    m_errorList.clear();
    // An empty grid gives no errors and avoids indexing an empty cell vector.
    if (m_width <= 0 || m_height <= 0)
        return;
    const auto width = static_cast<std::size_t>(m_width);
    const GridCell* grid = m_cells.data();
    // The grid is scanned row by row for the cache, but errors are listed column by column
    // (x, then y, then side): gather them in scan order, then distribute them stably by column.
    struct Found {
        int x, y, d;
    };
    std::vector<Found> found;
    std::vector<std::size_t> perColumn(width + 1, 0);
    for (int y = 0; y < m_height; ++y) {
        const GridCell* row = grid + static_cast<std::size_t>(y) * width;
        // Road cells look at the row below, which the scan has not reached yet: fetch it
        // along with this one, or every such look-up waits for memory.
        const GridCell* below = y + 1 < m_height ? row + width : row;
        for (int x = 0; x < m_width; ++x) {
            // A prefetch hint for the cell eight columns ahead in the next row, clamped to the
            // row's last cell. On the last row, `below` is the row itself.
            __builtin_prefetch(below + std::min(x + 8, m_width - 1));
            const int flags = row[x].flags;
            if ((flags & CellRoad) == 0)
                continue;
            for (int d = 0; d < 4; ++d) {
                // A set side bit exempts that side. A clear bit means the side must meet an open
                // neighbour.
                if ((flags & (1 << d)) != 0)
                    continue;
                const Offset o = DirectionOffset[static_cast<std::size_t>(d)];
                const int nx = x + o.dx;
                const int ny = y + o.dy;
                bool open = false;
                // A neighbour outside the grid counts as not open. A neighbour is open only when
                // it is a road and its opposite side bit, Opposite(d), is clear.
                if (nx >= 0 && ny >= 0 && nx < m_width && ny < m_height) {
                    const int n = grid[static_cast<std::size_t>(ny) * width +
                                       static_cast<std::size_t>(nx)].flags;
                    open = (n & CellRoad) != 0 && (n & (1 << Opposite(d))) == 0;
                }
                if (!open) {
                    found.push_back({x, y, d});
                    // The count for column x goes into slot x + 1, so the prefix sum below gives
                    // each column's first output slot.
                    ++perColumn[static_cast<std::size_t>(x) + 1];
                }
            }
        }
    }
    // Example with width 3 and errors found at columns 0, 2, 0: counts [0,2,0,1] become starts
    // [0,2,2,3]. The column 0 errors go to slots 0 and 1 in scan order, and the column 2 error to
    // slot 2.
    for (std::size_t x = 1; x <= width; ++x)
        perColumn[x] += perColumn[x - 1];
    m_errorList.resize(found.size());
    for (const Found& f : found)
        m_errorList[perColumn[static_cast<std::size_t>(f.x)]++] =
            SideEdge[static_cast<std::size_t>(f.d)].Offsetted(f.x, f.y);
}

bool CDoc::AllocateGrid(int width, int height, std::vector<GridCell>& grid) const {
    // Negative sizes are refused. The product is taken in size_t, so 1000 x 1000 cannot overflow
    // int.
    if (width < 0 || height < 0)
        return false;
    try {
        grid.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), GridCell{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CDoc::ReallocGrid() {
    // The new cells go into a separate vector, so a failed allocation leaves m_cells as it was.
    std::vector<GridCell> grid;
    if (!AllocateGrid(m_gridWidth, m_gridHeight, grid))
        return false;
    m_cells = std::move(grid);
    UpdateAllViews(HintGridResized);
    // RebuildGrid(true) marks the document modified after each reallocation.
    RebuildGrid(true);
    return true;
}

bool CDoc::SetGridSize(int width, int height) {
    const int oldWidth = m_gridWidth;
    const int oldHeight = m_gridHeight;
    m_gridWidth = width;
    m_gridHeight = height;
    // ReallocGrid reads the size from the members, so the new size is set first and put back if
    // allocation fails.
    if (!ReallocGrid()) {
        m_gridWidth = oldWidth;
        m_gridHeight = oldHeight;
        return false;
    }
    return true;
}

bool CDoc::ResizeGrid(int width, int height) {
    if (width < 0 || height < 0 || width > MaxGridSize || height > MaxGridSize)
        return false;
    // A size that would cut off part of a node is refused before anything changes.
    const Size limits = GetGridSizeLimits();
    if (width < limits.cx || height < limits.cy)
        return false;
    const Size before{m_gridWidth, m_gridHeight};
    if (!SetGridSize(width, height))
        return false;
    // The resize is recorded only after it succeeded. The edit stores both sizes, so undo can
    // apply the old size through SetGridSize.
    Record(std::make_unique<CResizeEdit>(before, Size{width, height}));
    return true;
}

void CDoc::DeleteContents() {
    // Views are told before the list is cleared. The grid is then reset to NewGridSize on each
    // side.
    NotifyNodesDeleting(false);
    m_nodeList.clear();
    m_cells.clear();
    m_gridWidth = NewGridSize;
    m_gridHeight = NewGridSize;
    ReallocGrid();
}
