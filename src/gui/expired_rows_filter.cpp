#include "expired_rows_filter.h"

#include "ban_table_model.h"

namespace qev {

ExpiredRowsFilter::ExpiredRowsFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ExpiredRowsFilter::Follow(BanTableModel* model) {
    if (model_ && model_ != model) {
        model_->KeepEndOrder(false);
        disconnect(model_, &BanTableModel::RowsJudgedAgain, this, nullptr);
    }
    // Judging every row once here; from then on the model tells of the rows
    // whose state changes, or, for many, asks for one new judgement of all,
    // a single layout change instead of one removal per row.
    if (model) {
        model->KeepEndOrder(true);
        connect(model, &BanTableModel::RowsJudgedAgain, this, &ExpiredRowsFilter::invalidate, Qt::UniqueConnection);
    }
    model_ = model;
    setSourceModel(model);
}

int ExpiredRowsFilter::HiddenCount() const {
    return model_ ? model_->rowCount() - rowCount() : 0;
}

bool ExpiredRowsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return !model_->Ended(sourceRow);
}

}  // namespace qev
