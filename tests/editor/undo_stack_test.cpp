// The undo history: steps undone and redone in order, the clean state
// found again by undo and redo, and lost for good once a new step replaces
// the undone steps it lay among.
#include <gtest/gtest.h>

#include "undo_stack.h"

namespace qev::test {
namespace {

class CountingStep : public UndoStep {
public:
    explicit CountingStep(int& value, int by) : value_(value), by_(by) { value_ += by_; }
    void Undo() override { value_ -= by_; }
    void Redo() override { value_ += by_; }

private:
    int& value_;
    int by_;
};

TEST(UndoStackTest, UndoAndRedoFindTheCleanStateUntilANewStepDropsIt) {
    int value = 0;
    UndoStack stack;
    EXPECT_TRUE(stack.IsClean());
    stack.Push(std::make_unique<CountingStep>(value, 1));
    stack.Push(std::make_unique<CountingStep>(value, 10));
    EXPECT_FALSE(stack.IsClean());
    stack.SetClean();  // saved at 11
    stack.Undo();
    stack.Undo();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(stack.CanUndo());
    stack.Undo();  // nothing left: nothing happens
    EXPECT_EQ(value, 0);
    stack.Redo();
    stack.Redo();
    EXPECT_EQ(value, 11);
    EXPECT_TRUE(stack.IsClean());
    EXPECT_FALSE(stack.CanRedo());

    stack.Undo();  // 1, and a new step takes the place of the undone one
    stack.Push(std::make_unique<CountingStep>(value, 100));
    EXPECT_EQ(value, 101);
    EXPECT_EQ(stack.Count(), 2u);
    EXPECT_FALSE(stack.CanRedo());
    stack.Undo();
    EXPECT_FALSE(stack.IsClean());  // the saved state can no longer be reached
    stack.Clear();
    EXPECT_TRUE(stack.IsClean());
    EXPECT_FALSE(stack.CanUndo());
}

}  // namespace
}  // namespace qev::test
