// The document's list as a Qt item model for the report list: one item row
// per list row (every table row, or under Hide expired the rows whose ban
// runs), one item column per table column, texts made on demand so that a
// million rows cost nothing beyond the table itself. The model follows the
// document's list through ListObserver.
//
// Rows whose ban has ended show in a muted colour, and the ban time cells
// (ban list: the ban end; ban log: date and length) carry a tooltip with the
// end and the time left, both judged at the document's judging time.
#pragma once

#include <QAbstractTableModel>

#include "editor_document.h"
#include "list_observer.h"

namespace qev {

class BanTableModel : public QAbstractTableModel, private ListObserver {
    Q_OBJECT

public:
    explicit BanTableModel(EditorDocument& document, QObject* parent = nullptr);
    ~BanTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // True while the list is in the middle of a change: the view's own
    // selection updates then say nothing about the user's choice.
    bool Changing() const { return changing_ > 0; }

signals:
    // Rows were added, removed or replaced, or came and went under Hide
    // expired (after the view knows).
    void RowsSettled();
    // The columns may be new: the window sets their widths.
    void ColumnsReset();
    void SelectedRowChanged();

private:
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted(int first, int last) override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved(int first, int last) override;
    void RowsChanged(int first, int last, int firstCell, int lastCell) override;
    void LayoutAboutToChange() override;
    void LayoutChanged() override;
    void AboutToReset() override;
    void Reset() override;
    void SelectionChanged() override;

    QString BanEndTip(int tableRow, int column) const;

    EditorDocument& document_;
    int changing_ = 0;
    QModelIndexList layoutIndexes_;  // the persistent indexes through a change of layout
    std::vector<int> layoutRows_;    // and their table rows
};

}  // namespace qev
