#include "expired_rows_filter.h"

#include "ban_table_model.h"
#include "ban_time.h"

namespace qev {

ExpiredRowsFilter::ExpiredRowsFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ExpiredRowsFilter::Follow(BanTableModel* model) {
    const LocalZoneScope zone;
    model_ = model;
    setSourceModel(model);
}

void ExpiredRowsFilter::Refilter() {
    const LocalZoneScope zone;
    invalidateRowsFilter();
}

int ExpiredRowsFilter::HiddenCount() const {
    return model_ ? model_->rowCount() - rowCount() : 0;
}

bool ExpiredRowsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return !model_->Ended(sourceRow);
}

}  // namespace qev
