// What a front end's list hears of the document: changes in list rows (the
// rows it shows, which under Hide expired are fewer than the table's), each
// "about to" call before the change and the other after it.
#pragma once

namespace qev {

class ListObserver {
public:
    virtual ~ListObserver() = default;
    virtual void RowsAboutToBeInserted(int first, int last) = 0;
    virtual void RowsInserted(int first, int last) = 0;
    virtual void RowsAboutToBeRemoved(int first, int last) = 0;
    virtual void RowsRemoved(int first, int last) = 0;
    // Cells firstCell .. lastCell of list rows first .. last may read
    // differently: their texts, or whether their ban has ended.
    virtual void RowsChanged(int first, int last, int firstCell, int lastCell) = 0;
    // Many rows came or went at once; the rows that stay keep their table
    // rows (VisibleRows::TableRow), so a view may keep its place by them.
    virtual void LayoutAboutToChange() = 0;
    virtual void LayoutChanged() = 0;
    // Columns, rows or both replaced wholesale (an Open, a Delete old).
    virtual void AboutToReset() = 0;
    virtual void Reset() = 0;
    // The document's selected row changed (EditorDocument::SelectedListRow).
    virtual void SelectionChanged() = 0;
};

// An observer that takes every call and does nothing: one that wants a few
// of them overrides those.
class QuietListObserver : public ListObserver {
public:
    void RowsAboutToBeInserted(int, int) override {}
    void RowsInserted(int, int) override {}
    void RowsAboutToBeRemoved(int, int) override {}
    void RowsRemoved(int, int) override {}
    void RowsChanged(int, int, int, int) override {}
    void LayoutAboutToChange() override {}
    void LayoutChanged() override {}
    void AboutToReset() override {}
    void Reset() override {}
    void SelectionChanged() override {}
};

}  // namespace qev
