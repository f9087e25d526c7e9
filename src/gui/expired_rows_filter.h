// Hide expired: a proxy over the BanTableModel that leaves out the rows whose
// ban has ended (BanTableModel::Ended, at the model's judging time). The
// table keeps every row; only the view sees fewer. The window puts the proxy
// between the model and the list only while the user hides expired rows.
#pragma once

#include <QSortFilterProxyModel>

namespace qev {

class BanTableModel;

class ExpiredRowsFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ExpiredRowsFilter(QObject* parent = nullptr);

    // Starts filtering model (nullptr: stops and lets go of it).
    void Follow(BanTableModel* model);
    // Judges every row again (after the judging time moved on).
    void Refilter();
    // Rows of the table that the view does not show.
    int HiddenCount() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    BanTableModel* model_ = nullptr;
};

}  // namespace qev
