#include "undo_stack.h"

namespace qev {

void UndoStack::Push(std::unique_ptr<UndoStep> step) {
    steps_.resize(index_);
    // The clean state was among the steps just dropped: no state is clean.
    if (clean_ > static_cast<long>(index_)) clean_ = -1;
    steps_.push_back(std::move(step));
    ++index_;
}

void UndoStack::Undo() {
    if (!CanUndo()) return;
    steps_[--index_]->Undo();
}

void UndoStack::Redo() {
    if (!CanRedo()) return;
    steps_[index_++]->Redo();
}

void UndoStack::Clear() {
    steps_.clear();
    index_ = 0;
    clean_ = 0;
}

}  // namespace qev
