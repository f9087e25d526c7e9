// The BanTable as a Qt item model for the report list: one item row per
// table row, one item column per table column, texts made on demand so that
// a million rows cost nothing beyond the table itself. The model follows
// every change of the table through the table's observer interface.
#pragma once

#include <QAbstractTableModel>

#include "ban_table.h"

namespace qev {

class BanTableModel : public QAbstractTableModel, private BanTableObserver {
    Q_OBJECT

public:
    explicit BanTableModel(BanTable& table, QObject* parent = nullptr);
    ~BanTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // True while the table is in the middle of a change: the view's own
    // selection updates then say nothing about the user's choice.
    bool Changing() const { return changing_; }

signals:
    // The table's rows were added, removed or replaced (after the view knows).
    void RowsSettled();
    void ColumnWidthsChanged();
    void SelectedRowChanged(int row);

private:
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted(int first, int last) override;
    void RowsAboutToBeRemoved(int first, int last) override;
    void RowsRemoved(int first, int last) override;
    void RowChanged(int row, int firstCell, int lastCell) override;
    void AboutToReset() override;
    void Reset() override;
    void ColumnsChanged() override;
    void SelectionChanged(int selected) override;

    BanTable& table_;
    bool changing_ = false;
};

}  // namespace qev
