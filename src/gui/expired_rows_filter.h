// Hide expired: a proxy over the BanTableModel that leaves out the rows whose
// ban has ended (BanTableModel::Ended, at the model's judging time). The
// table keeps every row; only the view sees fewer. The window puts the proxy
// between the model and the list only while the user hides expired rows.
// While it follows the model, the model keeps the rows' ends in order and
// tells of the rows that turn ended or running as the judging time moves,
// so a tick costs what changed, not the table.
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
    // Rows of the table that the view does not show.
    int HiddenCount() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    BanTableModel* model_ = nullptr;
};

}  // namespace qev
