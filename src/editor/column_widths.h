// The widths of the list's columns, a rule of the view width alone: what an
// Open gives the columns of the file it reads, and what they get whenever
// the list changes size, but for a column the user widened by hand. The
// front end applies the widths, in whatever unit it measures the view.
#pragma once

#include <vector>

namespace qev {

// Each column's width after an Open: a ban list's two columns viewWidth / 2
// - 10, a ban log's seven viewWidth / 7 - 3, others the resize rule's.
int OpenedColumnWidth(int columns, int viewWidth);
// Each column's width after the list changed size: viewWidth / n - 30 / n.
int ResizedColumnWidth(int columns, int viewWidth);

class ColumnWidths {
public:
    // After an Open of a table of `columns` columns in a view viewWidth wide:
    // the Open's width for each, none set by hand.
    void Opened(int columns, int viewWidth);
    // After the view changed size: the resize rule's width for each column
    // but those set by hand, which keep theirs until the next Open. False,
    // and nothing changed, while the table has no columns.
    bool Resized(int columns, int viewWidth);
    // The user dragged column to width; outside the columns: nothing.
    void SetByHand(int column, int width);
    const std::vector<int>& Widths() const { return widths_; }

private:
    std::vector<int> widths_;
    std::vector<bool> byHand_;  // the user set it; the resize rule leaves it
};

}  // namespace qev
