// The widths of the list's columns, a rule of the view width alone: what an
// Open gives the columns of the file it reads, and what they get whenever
// the list changes size. The front end keeps the widths.
#pragma once

namespace qev {

// Each column's width after an Open: a ban list's two columns viewWidth / 2
// - 10, a ban log's seven viewWidth / 7 - 3, others the resize rule's.
int OpenedColumnWidth(int columns, int viewWidth);
// Each column's width after the list changed size: viewWidth / n - 30 / n.
int ResizedColumnWidth(int columns, int viewWidth);

}  // namespace qev
