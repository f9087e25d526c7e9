// The document's undo history: one step per user action, undone and redone
// in order. The clean index marks the state last opened or saved, so that
// undoing and redoing back to it leaves nothing unsaved. A new step drops
// the steps that were undone; a step that changed nothing is never pushed.
#pragma once

#include <memory>
#include <vector>

namespace qev {

class UndoStep {
public:
    virtual ~UndoStep() = default;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

class UndoStack {
public:
    // Adds a step whose change has already been made.
    void Push(std::unique_ptr<UndoStep> step);
    bool CanUndo() const { return index_ > 0; }
    bool CanRedo() const { return index_ < steps_.size(); }
    void Undo();
    void Redo();
    // Forgets every step; the empty history is clean.
    void Clear();
    void SetClean() { clean_ = static_cast<long>(index_); }
    bool IsClean() const { return clean_ == static_cast<long>(index_); }
    std::size_t Count() const { return steps_.size(); }

private:
    std::vector<std::unique_ptr<UndoStep>> steps_;
    std::size_t index_ = 0;  // steps before it are done
    long clean_ = 0;         // -1: no state of the history is clean
};

}  // namespace qev
