#pragma once

#include <vector>

class CDoc;
class CNode;

// What a document tells its views, through UpdateAllViews.
enum UpdateHint : int {
    HintNone = 0,
    HintGridResized = 1, // the grid was reallocated, before it is rebuilt
    HintRedraw = 3,      // the grid was rebuilt, or the selection changed
    HintToolChanged = 4, // the current tool changed
};

// A view of a document. Every hint reaches every attached view before UpdateAllViews returns.
class IDocObserver {
public:
    virtual ~IDocObserver() = default;
    virtual void OnUpdate(int hint) = 0;
    // The modified flag, the title or the path changed (window captions follow it).
    virtual void OnDocStateChanged() {}
    // An edit of the circuit was made, undone or redone; `shapeChanged` is false for one that
    // left the network's shape alone (properties).
    virtual void OnNetworkEdited(bool shapeChanged) { (void)shapeChanged; }
    // These nodes are about to be destroyed: drop every reference to them.
    virtual void OnNodesDeleting(const std::vector<const CNode*>& nodes) { (void)nodes; }
};

// Receives "the selection of this document changed" (the Properties window).
class ISelectionListener {
public:
    virtual ~ISelectionListener() = default;
    virtual void LoadSelection(CDoc* doc) = 0;
};
