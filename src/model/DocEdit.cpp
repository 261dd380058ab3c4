/*
 * Defines the undoable edits that CDoc builds, applies and passes to its edit listener, plus
 * CNodeSet, which stores node positions as ascending runs. Each edit changes the document only
 * through CDoc's private members and methods, which it reaches as a friend. Apply and Revert are
 * written for an undo order: an edit is reverted on the document state its Apply produced. Most
 * edits end in RebuildGrid(true); property edits only set the modified flag.
 */
#include "model/DocEdit.h"

#include "model/Doc.h"

#include <algorithm>

// --- CNodeSet ------------------------------------------------------------------------------------

void CNodeSet::Add(std::uint32_t index) {
    // An index one past the end of the last run extends that run; any other index starts a new
    // run. For example, adding 3, 4, 5, 9 gives the runs {3,3} and {9,1}.
    if (!m_runs.empty() && m_runs.back().first + m_runs.back().count == index)
        ++m_runs.back().count;
    else
        m_runs.push_back({index, 1});
}

std::size_t CNodeSet::Count() const {
    std::size_t count = 0;
    for (const Run& r : m_runs)
        count += r.count;
    return count;
}

// --- Adding and pasting --------------------------------------------------------------------------

CAddEdit::CAddEdit(std::vector<CNode> nodes, bool selectAdded, CNodeSet selectionBefore)
    : m_nodes(std::move(nodes)), m_selectAdded(selectAdded),
      m_selectionBefore(std::move(selectionBefore)) {}

void CAddEdit::Apply(CDoc& doc) const {
    // When pasting, the old selection is cleared so only the pasted nodes end up selected.
    if (m_selectAdded)
        doc.RestoreSelection({});
    doc.m_nodeList.reserve(doc.m_nodeList.size() + m_nodes.size());
    for (const CNode& n : m_nodes) {
        auto copy = std::make_unique<CNode>();
        copy->CopyFrom(n);
        // Stored copies keep whatever state they had. The state is set here, so placed nodes come
        // in unselected and pasted ones selected.
        copy->m_state = m_selectAdded ? Selected : Unselected;
        doc.m_nodeList.emplace_back(std::move(copy));
    }
    doc.RebuildGrid(true);
    if (m_selectAdded)
        doc.NotifySelectionChanged();
}

void CAddEdit::Revert(CDoc& doc) const {
    // The added nodes are taken to be the last ones in the list. std::min stops keep from wrapping
    // below zero when the list is shorter than the group.
    const std::size_t keep = doc.m_nodeList.size() - std::min(doc.m_nodeList.size(), m_nodes.size());
    std::vector<const CNode*> doomed;
    for (std::size_t i = keep; i < doc.m_nodeList.size(); ++i)
        doomed.push_back(doc.m_nodeList[i].get());
    doc.NotifyNodesDeleting(doomed);
    doc.m_nodeList.erase(doc.m_nodeList.begin() + static_cast<std::ptrdiff_t>(keep),
                         doc.m_nodeList.end());
    if (m_selectAdded)
        doc.RestoreSelection(m_selectionBefore);
    doc.RebuildGrid(true);
    if (m_selectAdded)
        doc.NotifySelectionChanged();
}

const char* CAddEdit::Name() const { return m_selectAdded ? "Collage" : "Ajout"; }

// Counts the node buffer by capacity plus the runs of the saved selection.
std::size_t CAddEdit::MemoryBytes() const {
    return m_nodes.capacity() * sizeof(CNode) + m_selectionBefore.MemoryBytes();
}

// --- Deleting ------------------------------------------------------------------------------------

CDeleteEdit::CDeleteEdit(std::vector<std::pair<std::uint32_t, CNode>> removed)
    : m_removed(std::move(removed)) {}

void CDeleteEdit::Apply(CDoc& doc) const {
    std::vector<const CNode*> doomed;
    doomed.reserve(m_removed.size());
    for (const auto& [index, node] : m_removed)
        doomed.push_back(doc.m_nodeList[index].get());
    doc.NotifyNodesDeleting(doomed);
    // One pass that keeps every node whose position is not listed.
    CDoc::NodeList kept;
    kept.reserve(doc.m_nodeList.size() - m_removed.size());
    auto next = m_removed.begin();
    for (std::size_t i = 0; i < doc.m_nodeList.size(); ++i) {
        // m_removed is ascending, so a single cursor advancing through it matches each listed
        // position exactly once.
        if (next != m_removed.end() && next->first == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(doc.m_nodeList[i]));
    }
    doc.m_nodeList = std::move(kept);
    doc.RebuildGrid(true);
}

void CDeleteEdit::Revert(CDoc& doc) const {
    CDoc::NodeList merged;
    merged.reserve(doc.m_nodeList.size() + m_removed.size());
    auto next = m_removed.begin();
    std::size_t from = 0;
    // Walks the final positions in order. A position listed in m_removed gets a fresh copy; every
    // other position takes the next surviving node. For example, with A C E kept and B, D removed
    // at positions 1 and 3, the result is A B C D E.
    while (merged.size() < doc.m_nodeList.size() + m_removed.size()) {
        if (next != m_removed.end() && next->first == merged.size()) {
            auto copy = std::make_unique<CNode>();
            copy->CopyFrom(next->second);
            // Restored nodes come back selected, so the Properties window is told afterwards.
            copy->m_state = Selected;
            merged.emplace_back(std::move(copy));
            ++next;
        } else {
            merged.push_back(std::move(doc.m_nodeList[from++]));
        }
    }
    doc.m_nodeList = std::move(merged);
    doc.RebuildGrid(true);
    doc.NotifySelectionChanged();
}

std::size_t CDeleteEdit::MemoryBytes() const {
    return m_removed.capacity() * sizeof(m_removed.front());
}

// --- Moving --------------------------------------------------------------------------------------

CMoveEdit::CMoveEdit(CNodeSet nodes, int dx, int dy, int drag)
    : m_nodes(std::move(nodes)), m_dx(dx), m_dy(dy), m_drag(drag) {}

void CMoveEdit::Apply(CDoc& doc) const { doc.ShiftNodes(m_nodes, m_dx, m_dy); }

void CMoveEdit::Revert(CDoc& doc) const { doc.ShiftNodes(m_nodes, -m_dx, -m_dy); }

bool CMoveEdit::MergeWith(const CDocEdit& next) {
    const auto* move = dynamic_cast<const CMoveEdit*>(&next);
    // Edits merge only when both carry the same non-zero drag and the same node set. A move with
    // drag 0 never merges.
    if (move == nullptr || m_drag == 0 || move->m_drag != m_drag || !(move->m_nodes == m_nodes))
        return false;
    // Offsets add up: moves of (1, 0) and then (2, -1) in one drag become a single move of (3,
    // -1).
    m_dx += move->m_dx;
    m_dy += move->m_dy;
    return true;
}

// --- Rotating ------------------------------------------------------------------------------------

CRotateEdit::CRotateEdit(std::vector<Turn> turns) : m_turns(std::move(turns)) {}

void CRotateEdit::Apply(CDoc& doc) const {
    // Each turn sets the absolute target orientation, so applying it twice gives the same result.
    for (const Turn& t : m_turns)
        doc.NodeAt(t.index).m_orientation = t.to;
    doc.RebuildGrid(true);
}

void CRotateEdit::Revert(CDoc& doc) const {
    for (const Turn& t : m_turns)
        doc.NodeAt(t.index).m_orientation = t.from;
    doc.RebuildGrid(true);
}

// --- Properties ----------------------------------------------------------------------------------

CPropsEdit::CPropsEdit(CNodeSet nodes, NodeProps values, std::vector<NodeProps> before)
    : m_nodes(std::move(nodes)), m_values(values), m_before(std::move(before)) {}

void CPropsEdit::Apply(CDoc& doc) const {
    m_nodes.ForEach([&](std::uint32_t i) {
        NodeProps& props = doc.NodeAt(i).m_props;
        for (int f = 0; f < NodeProps::FieldCount; ++f)
            if (m_values.Field(f) != CDoc::KeepValue)
                props.Field(f) = m_values.Field(f);
    });
    // Properties change neither the grid nor the errors: no rebuild.
    doc.SetModifiedFlag(true);
}

void CPropsEdit::Revert(CDoc& doc) const {
    std::size_t k = 0;
    // m_before was filled in ascending position order, which is the order ForEach visits, so k
    // pairs each node with its own saved properties.
    m_nodes.ForEach([&](std::uint32_t i) { doc.NodeAt(i).m_props = m_before[k++]; });
    doc.SetModifiedFlag(true);
}

std::size_t CPropsEdit::MemoryBytes() const {
    return m_nodes.MemoryBytes() + m_before.capacity() * sizeof(NodeProps);
}

// --- Grid size -----------------------------------------------------------------------------------

void CResizeEdit::Apply(CDoc& doc) const { doc.SetGridSize(m_after.cx, m_after.cy); }

// SetGridSize reallocates and rebuilds for the stored size, and returns false without change when
// allocation fails.
void CResizeEdit::Revert(CDoc& doc) const { doc.SetGridSize(m_before.cx, m_before.cy); }
