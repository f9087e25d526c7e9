// The BanTable as a Qt item model for the report list: one item row per
// table row, one item column per table column, texts made on demand so that
// a million rows cost nothing beyond the table itself. The model follows
// every change of the table through the table's observer interface.
//
// Rows whose ban has ended, by the rules of Delete old, show in a muted
// colour, and the ban time cells (ban list: the ban end; ban log: date and
// length) carry a tooltip with the end and the time left. Both are worked
// out from the table when asked, against the model's judging time; nothing
// is stored per row.
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "ban_table.h"
#include "ban_time.h"
#include "row_end_order.h"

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

    // The moment rows are judged against; the window moves it on at least
    // once a minute. Setting it repaints the colours and tooltips; while
    // the rows' ends are kept in order it tells of the rows whose state
    // changed only, so that a filter on Ended looks at those alone.
    void SetJudgingTime(BanTime now);
    // Whether row's ban ended before the judging time; false for a row that
    // Delete old could not judge.
    bool Ended(int row) const;
    // Keeps the rows' ends in order (RowEndOrder) while on; off lets the
    // order go. Hide expired keeps it on.
    void KeepEndOrder(bool keep);

signals:
    // The table's rows were added, removed or replaced (after the view knows).
    void RowsSettled();
    void ColumnWidthsChanged();
    void SelectedRowChanged(int row);
    // Many rows turned ended or running at once while the rows' ends are
    // kept in order: a filter on Ended judges every row again, and views
    // repaint.
    void RowsJudgedAgain();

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

    QString BanEndTip(int row) const;
    // Tells the views of rows (ascending) whose every cell may look different.
    void EmitRowsChanged(const std::vector<int>& rows);

    BanTable& table_;
    bool changing_ = false;
    BanTime now_;
    RowEndOrder order_;
};

}  // namespace qev
