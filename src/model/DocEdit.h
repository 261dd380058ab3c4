#pragma once

#include "model/Node.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CDoc;

// A set of positions in a document's node list, ascending, kept as runs so that a selection of
// thousands of neighbours costs a few bytes.
class CNodeSet {
public:
    // Positions must be added in ascending order.
    void Add(std::uint32_t index);
    bool IsEmpty() const { return m_runs.empty(); }
    std::size_t Count() const;
    std::size_t MemoryBytes() const { return m_runs.capacity() * sizeof(Run); }

    template <class F>
    void ForEach(F&& f) const {
        for (const Run& r : m_runs)
            for (std::uint32_t i = r.first; i < r.first + r.count; ++i)
                f(i);
    }

    friend bool operator==(const CNodeSet&, const CNodeSet&) = default;

private:
    struct Run {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        friend bool operator==(const Run&, const Run&) = default;
    };
    std::vector<Run> m_runs;
};

// One user action on a document, able to do and undo itself. The document makes it when the
// action happens and hands it to its edit listener (the undo stack); applying and reverting
// touch only what the action changed, and only through the document.
class CDocEdit {
public:
    virtual ~CDocEdit() = default;

    virtual void Apply(CDoc& doc) const = 0;
    virtual void Revert(CDoc& doc) const = 0;
    // The action's name as the Edition menu shows it ("Annuler Déplacement").
    virtual const char* Name() const = 0;
    // Heap bytes held for undoing, besides the object itself.
    virtual std::size_t MemoryBytes() const = 0;
    // False for changes that leave the network's shape alone (properties).
    virtual bool ChangesShape() const { return true; }
    // Takes the next edit into this one when both belong to one user action (the steps of one
    // drag); false leaves both apart.
    virtual bool MergeWith(const CDocEdit& next) {
        (void)next;
        return false;
    }
};

// Receives every edit a document makes, once it has been applied.
class IEditListener {
public:
    virtual ~IEditListener() = default;
    virtual void OnEdit(std::unique_ptr<CDocEdit> edit) = 0;
};

// Nodes appended at the end of the list: placing one node, or pasting a group (which then
// becomes the selection).
class CAddEdit : public CDocEdit {
public:
    CAddEdit(std::vector<CNode> nodes, bool selectAdded, CNodeSet selectionBefore);
    void Apply(CDoc& doc) const override;
    void Revert(CDoc& doc) const override;
    const char* Name() const override;
    std::size_t MemoryBytes() const override;

private:
    std::vector<CNode> m_nodes;
    bool m_selectAdded;
    CNodeSet m_selectionBefore;
};

// Nodes taken out of the list; undoing puts them back at their places, selected.
class CDeleteEdit : public CDocEdit {
public:
    explicit CDeleteEdit(std::vector<std::pair<std::uint32_t, CNode>> removed);
    void Apply(CDoc& doc) const override;
    void Revert(CDoc& doc) const override;
    const char* Name() const override { return "Suppression"; }
    std::size_t MemoryBytes() const override;

private:
    std::vector<std::pair<std::uint32_t, CNode>> m_removed; // ascending positions
};

// A shift of some nodes by whole cells: only the offset and which nodes.
class CMoveEdit : public CDocEdit {
public:
    CMoveEdit(CNodeSet nodes, int dx, int dy, int drag);
    void Apply(CDoc& doc) const override;
    void Revert(CDoc& doc) const override;
    const char* Name() const override { return "Déplacement"; }
    std::size_t MemoryBytes() const override { return m_nodes.MemoryBytes(); }
    bool MergeWith(const CDocEdit& next) override;

private:
    CNodeSet m_nodes;
    int m_dx;
    int m_dy;
    int m_drag; // 0: a move of its own; else the drag it belongs to
};

// New orientations of the nodes that turned.
class CRotateEdit : public CDocEdit {
public:
    struct Turn {
        std::uint32_t index;
        std::int32_t from;
        std::int32_t to;
    };
    explicit CRotateEdit(std::vector<Turn> turns);
    void Apply(CDoc& doc) const override;
    void Revert(CDoc& doc) const override;
    const char* Name() const override { return "Rotation"; }
    std::size_t MemoryBytes() const override { return m_turns.capacity() * sizeof(Turn); }

private:
    std::vector<Turn> m_turns;
};

// Properties written into some nodes; fields holding CDoc::KeepValue were left alone.
class CPropsEdit : public CDocEdit {
public:
    CPropsEdit(CNodeSet nodes, NodeProps values, std::vector<NodeProps> before);
    void Apply(CDoc& doc) const override;
    void Revert(CDoc& doc) const override;
    const char* Name() const override { return "Propriétés"; }
    std::size_t MemoryBytes() const override;
    bool ChangesShape() const override { return false; }

private:
    CNodeSet m_nodes;
    NodeProps m_values;
    std::vector<NodeProps> m_before;
};

// A new grid size. The nodes always fit both sizes.
class CResizeEdit : public CDocEdit {
public:
    CResizeEdit(Size before, Size after) : m_before(before), m_after(after) {}
    void Apply(CDoc& doc) const override;
    void Revert(CDoc& doc) const override;
    const char* Name() const override { return "Taille de la grille"; }
    std::size_t MemoryBytes() const override { return 0; }

private:
    Size m_before;
    Size m_after;
};
