#include "model/Doc.h"

#include "model/CircuitFile.h"
#include "model/CommandIds.h"
#include "model/Direction.h"

#include <algorithm>
#include <new>

namespace {
ISelectionListener* g_selectionListener = nullptr;
IDocUi* g_docUi = nullptr;
} // namespace

void CDoc::SetSelectionListener(ISelectionListener* listener) { g_selectionListener = listener; }
void CDoc::SetUi(IDocUi* ui) { g_docUi = ui; }

CDoc::CDoc() {
    std::vector<GridCell> grid;
    AllocateGrid(m_width, m_height, grid);
    m_grid = std::move(grid);
}

CDoc::~CDoc() { NotifyNodesDeleting(false); }

// --- Document life cycle and views -------------------------------------------------------------

void CDoc::AddView(IDocObserver* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CDoc::RemoveView(IDocObserver* view) { std::erase(m_views, view); }

void CDoc::UpdateAllViews(int hint) {
    // A view may close itself while handling the hint; work on a copy of the list.
    const std::vector<IDocObserver*> views = m_views;
    for (IDocObserver* v : views)
        if (std::find(m_views.begin(), m_views.end(), v) != m_views.end())
            v->OnUpdate(hint);
}

void CDoc::SetModifiedFlag(bool modified) {
    if (m_modified == modified)
        return;
    m_modified = modified;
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
    CircuitReadResult result = ReadCircuitFile(path, language);
    if (!result.ok) {
        error = result.error;
        return false;
    }
    if (!LoadFrom(result.data, error))
        return false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CDoc::OnSaveDocument(const std::string& path, std::string& error, Language language) {
    const std::vector<std::uint8_t> bytes = WriteCircuit(ToCircuitData());
    if (!WriteFileAtomically(path, bytes, error, language))
        return false;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

bool CDoc::LoadFrom(const CircuitData& data, std::string& error) {
    // The list must never hold a node that cannot be stamped, whoever built `data`.
    if (std::string problem = CircuitDataProblem(data); !problem.empty()) {
        error = std::move(problem);
        return false;
    }
    // Build everything aside first, so that a failure leaves the document as it was.
    std::vector<GridCell> grid;
    std::vector<std::unique_ptr<CNode>> nodes;
    try {
        if (!AllocateGrid(data.width, data.height, grid)) {
            error = "Mémoire insuffisante pour une grille de cette taille.";
            return false;
        }
        nodes.reserve(data.nodes.size());
        for (const NodeRecord& r : data.nodes) {
            auto node = std::make_unique<CNode>();
            node->SetType(static_cast<NodeType>(r.type));
            node->m_x = r.x;
            node->m_y = r.y;
            node->m_orientation = r.orientation;
            node->m_length = r.length;
            node->m_props = r.props;
            nodes.push_back(std::move(node));
        }
    } catch (const std::bad_alloc&) {
        error = "Mémoire insuffisante pour charger ce circuit.";
        return false;
    }
    NotifyNodesDeleting(false);
    m_nodes = std::move(nodes);
    m_width = data.width;
    m_height = data.height;
    m_grid = std::move(grid);
    UpdateAllViews(HintGridResized);
    RebuildGrid(false);
    return true;
}

CircuitData CDoc::ToCircuitData() const {
    CircuitData data;
    data.width = m_width;
    data.height = m_height;
    data.nodes.reserve(m_nodes.size());
    for (const auto& n : m_nodes)
        data.nodes.push_back({n->m_type, n->m_x, n->m_y, n->m_orientation, n->m_length, n->m_props});
    return data;
}

// --- Queries -----------------------------------------------------------------------------------

GridCell* CDoc::GetCell(int x, int y) {
    if (!IsInGrid(x, y))
        return nullptr;
    return &m_grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                   static_cast<std::size_t>(x)];
}

const GridCell* CDoc::GetCell(int x, int y) const { return const_cast<CDoc*>(this)->GetCell(x, y); }

bool CDoc::CanPlace(const CNode& node, bool ignoreSelected) const {
    const Rect r = node.GetFootprint(true);
    if (r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height)
        return false;
    for (const auto& q : m_nodes) {
        if (q.get() == &node)
            continue;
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
        limits.cx = std::max(limits.cx, r.right);
        limits.cy = std::max(limits.cy, r.bottom);
    }
    return limits;
}

// --- Changes -----------------------------------------------------------------------------------

CNode* CDoc::AddNode(const CNode& node) {
    // The list only ever holds real nodes: a template without a kind adds nothing.
    if (!node.IsValidNetworkNode() || !CanPlace(node, false))
        return nullptr;
    auto copy = std::make_unique<CNode>();
    copy->CopyFrom(node);
    CNode* added = copy.get();
    m_nodes.push_back(std::move(copy));
    RebuildGrid(true);
    return added;
}

void CDoc::NotifyNodesDeleting(bool selectedOnly) {
    std::vector<const CNode*> doomed;
    for (const auto& n : m_nodes)
        if (!selectedOnly || n->m_state != Unselected)
            doomed.push_back(n.get());
    if (doomed.empty())
        return;
    for (IDocObserver* v : std::vector<IDocObserver*>(m_views))
        v->OnNodesDeleting(doomed);
}

void CDoc::DeleteSelection() {
    NotifyNodesDeleting(true);
    std::erase_if(m_nodes, [](const auto& n) { return n->m_state != Unselected; });
    RebuildGrid(true);
}

void CDoc::SetAllSelected(NodeState state) {
    for (auto& n : m_nodes)
        n->m_state = state;
    UpdateAllViews(HintRedraw);
    NotifySelectionChanged();
}

void CDoc::NotifySelectionChanged() {
    if (g_selectionListener != nullptr)
        g_selectionListener->LoadSelection(this);
}

void CDoc::RebuildGrid(bool markModified) {
    std::fill(m_grid.begin(), m_grid.end(), GridCell{});
    for (auto& n : m_nodes)
        n->Stamp(m_grid.data(), m_width, m_height);
    CheckErrors();
    UpdateAllViews(HintRedraw);
    if (markModified)
        SetModifiedFlag(true);
}

void CDoc::CheckErrors() {
    m_errors.clear();
    if (m_width <= 0 || m_height <= 0)
        return;
    const auto width = static_cast<std::size_t>(m_width);
    const GridCell* grid = m_grid.data();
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
            __builtin_prefetch(below + std::min(x + 8, m_width - 1));
            const int flags = row[x].flags;
            if ((flags & CellRoad) == 0)
                continue;
            for (int d = 0; d < 4; ++d) {
                if ((flags & (1 << d)) != 0)
                    continue;
                const Offset o = DirectionOffset[static_cast<std::size_t>(d)];
                const int nx = x + o.dx;
                const int ny = y + o.dy;
                bool open = false;
                if (nx >= 0 && ny >= 0 && nx < m_width && ny < m_height) {
                    const int n = grid[static_cast<std::size_t>(ny) * width +
                                       static_cast<std::size_t>(nx)].flags;
                    open = (n & CellRoad) != 0 && (n & (1 << Opposite(d))) == 0;
                }
                if (!open) {
                    found.push_back({x, y, d});
                    ++perColumn[static_cast<std::size_t>(x) + 1];
                }
            }
        }
    }
    for (std::size_t x = 1; x <= width; ++x)
        perColumn[x] += perColumn[x - 1];
    m_errors.resize(found.size());
    for (const Found& f : found)
        m_errors[perColumn[static_cast<std::size_t>(f.x)]++] =
            SideEdge[static_cast<std::size_t>(f.d)].Offsetted(f.x, f.y);
}

bool CDoc::AllocateGrid(int width, int height, std::vector<GridCell>& grid) const {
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
    std::vector<GridCell> grid;
    if (!AllocateGrid(m_width, m_height, grid))
        return false;
    m_grid = std::move(grid);
    UpdateAllViews(HintGridResized);
    RebuildGrid(true);
    return true;
}

bool CDoc::ResizeGrid(int width, int height) {
    if (width < 0 || height < 0 || width > MaxGridSize || height > MaxGridSize)
        return false;
    const int oldWidth = m_width;
    const int oldHeight = m_height;
    m_width = width;
    m_height = height;
    if (!ReallocGrid()) {
        m_width = oldWidth;
        m_height = oldHeight;
        return false;
    }
    return true;
}

void CDoc::DeleteContents() {
    NotifyNodesDeleting(false);
    m_nodes.clear();
    m_grid.clear();
    m_width = NewGridSize;
    m_height = NewGridSize;
    ReallocGrid();
}

// --- Commands ----------------------------------------------------------------------------------

void CDoc::OnTool(int id) {
    g_currentTool = id;
    if (IsNodeTool(id))
        SetAllSelected(Unselected);
    UpdateAllViews(HintToolChanged);
}

void CDoc::OnGridSize() {
    const Size limits = GetGridSizeLimits();
    GridSizeRequest request{m_width, m_height, limits.cx, limits.cy};
    if (g_docUi == nullptr || !g_docUi->AskGridSize(request))
        return;
    if (!ResizeGrid(request.width, request.height))
        g_docUi->ShowError("Impossible de créer une grille de cette taille.");
}

bool CDoc::OnCommand(int id) {
    switch (id) {
    case ID_EDIT_CLEAR: DeleteSelection(); return true;
    case ID_EDIT_SELECT_ALL: SetAllSelected(Selected); return true;
    case ID_EDIT_DESELECT: SetAllSelected(Unselected); return true;
    case ID_GRID_SIZE: OnGridSize(); return true;
    default:
        if (id >= ID_TOOL_HAND && id <= ID_TOOL_STRAIGHT) {
            OnTool(id);
            return true;
        }
        return false;
    }
}

bool CDoc::OnUpdateCommand(CCmdUI& ui) {
    switch (ui.m_nID) {
    case ID_EDIT_CLEAR:
    case ID_EDIT_DESELECT: ui.Enable(HasSelection()); return true;
    case ID_EDIT_SELECT_ALL: ui.Enable(!m_nodes.empty()); return true;
    case ID_GRID_SIZE: ui.Enable(true); return true;
    default:
        if (ui.m_nID >= ID_TOOL_HAND && ui.m_nID <= ID_TOOL_STRAIGHT) {
            ui.SetRadio(ui.m_nID == g_currentTool);
            return true;
        }
        return false;
    }
}
