/*
 * Measures undo and redo of one large edit. A listener captures the edit record the document
 * emits, and each iteration reverts and then reapplies it. This leaves the document in the edited
 * state again for the next round.
 */
#include "model/Doc.h"
#include "model/DocEdit.h"
#include "model/GeneratedNetwork.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

// Keeps the one edit the document makes.
class LastEdit : public IEditListener {
public:
    // Each new edit replaces the previous one, so only the latest is kept.
    void OnEdit(std::unique_ptr<CDocEdit> e) override { edit = std::move(e); }
    std::unique_ptr<CDocEdit> edit;
};

void AddStepCounters(benchmark::State& state, const CDocEdit& edit) {
    state.counters["step_heap_bytes"] = static_cast<double>(edit.MemoryBytes());
}

// Undo then redo of a move of all 20,000 nodes of the 1000 x 1000 generated network.
void BM_UndoRedoMove(benchmark::State& state) {
    CDoc doc;
    BuildGeneratedNetwork(doc, 20000);
    LastEdit last;
    doc.SetEditListener(&last);
    doc.SetAllSelected(Selected);
    bool moved = false;
    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        moved = moved || doc.MoveSelection(dx, dy);
    if (!moved) {
        state.SkipWithError("the selection does not move");
        return;
    }
    for (auto _ : state) {
        last.edit->Revert(doc);
        last.edit->Apply(doc);
        benchmark::DoNotOptimize(doc.m_errors.data());
    }
    state.counters["nodes"] = static_cast<double>(doc.m_nodes.size());
    AddStepCounters(state, *last.edit);
}
BENCHMARK(BM_UndoRedoMove)->Unit(benchmark::kMillisecond);

// Undo then redo of deleting all 20,000 nodes.
void BM_UndoRedoDelete(benchmark::State& state) {
    CDoc doc;
    BuildGeneratedNetwork(doc, 20000);
    LastEdit last;
    doc.SetEditListener(&last);
    doc.SetAllSelected(Selected);
    doc.DeleteSelection();
    for (auto _ : state) {
        // Revert comes first because the document starts each iteration in the deleted state.
        last.edit->Revert(doc);
        last.edit->Apply(doc);
        benchmark::DoNotOptimize(doc.m_errors.data());
    }
    AddStepCounters(state, *last.edit);
}
BENCHMARK(BM_UndoRedoDelete)->Unit(benchmark::kMillisecond);

} // namespace
