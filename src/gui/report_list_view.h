// The report list: a table view with one row per ban, whole-row single
// selection, fixed row height and no sorting or editing. It reports its
// resizes and every double-click, on a row or on an empty part of it.
#pragma once

#include <QTableView>

namespace qev {

class ReportListView : public QTableView {
    Q_OBJECT

public:
    explicit ReportListView(QWidget* parent = nullptr);

    int RowHeight() const;
    // Scrolling in pixels: to the first row, down by dy (up when negative),
    // to the last row.
    void ScrollToTop();
    void ScrollBy(int dy);
    void ScrollToBottom();
    int ScrollPosition() const;

signals:
    void Resized();
    void DoubleClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FitRowHeightToFont();

    QSize lastSize_;
};

}  // namespace qev
