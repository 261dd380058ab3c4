#pragma once

#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/DocObserver.h"
#include "model/Node.h"

#include <vector>

// Small helpers to build networks in tests.
inline CNode MakeNode(NodeType type, int x, int y, int orientation = 0, int length = 0) {
    CNode n;
    n.SetType(type);
    n.m_x = x;
    n.m_y = y;
    n.m_orientation = orientation;
    n.m_length = length;
    return n;
}

// Replaces the document's network by `nodes` in this order, as a load does (not modified).
inline void LoadNodes(CDoc& doc, const std::vector<CNode>& nodes, int width = CDoc::NewGridSize,
                      int height = CDoc::NewGridSize) {
    CircuitData data;
    data.width = width;
    data.height = height;
    for (const CNode& n : nodes)
        data.nodes.push_back({n.m_type, n.m_x, n.m_y, n.m_orientation, n.m_length, n.m_props});
    std::string error;
    doc.LoadFrom(data, error);
}

// Records every hint a document sends.
class RecordingView : public IDocObserver {
public:
    void OnUpdate(int hint) override { hints.push_back(hint); }
    void OnNodesDeleting(const std::vector<const CNode*>& nodes) override {
        deleting.insert(deleting.end(), nodes.begin(), nodes.end());
    }
    std::vector<int> hints;
    std::vector<const CNode*> deleting;
};
