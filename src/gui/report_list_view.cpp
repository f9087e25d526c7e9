#include "report_list_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

namespace qev {

ReportListView::ReportListView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Pixel scrolling lets a search hit show with part of a row above it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    // One fixed height for every row: the view never measures a row.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    FitRowHeightToFont();

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setSectionResizeMode(QHeaderView::Interactive);
}

void ReportListView::FitRowHeightToFont() {
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void ReportListView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitRowHeightToFont();
}

int ReportListView::RowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void ReportListView::ScrollToTop() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ReportListView::ScrollBy(int dy) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void ReportListView::ScrollToBottom() {
    // The scroll range may lag behind a row just added.
    updateGeometries();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int ReportListView::ScrollPosition() const {
    return verticalScrollBar()->value();
}

void ReportListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // The viewport's resizes come here too (a header or scroll bar showing
    // up); only a change of the list's own size counts.
    if (size() == lastSize_) return;
    lastSize_ = size();
    emit Resized();
}

void ReportListView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

}  // namespace qev
