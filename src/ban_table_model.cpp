/*
 * Answers the view's reads straight from the table and turns the table's change notices into the
 * calls and signals Qt views need. Inserts, removals and resets arrive as two notices: the first
 * raises changing_ and opens the Qt change, the second closes it, lowers changing_ and then emits
 * RowsSettled. A slot run directly by that signal therefore finds Changing() false. The destructor
 * still calls the table, so the table must outlive the model.
 */
#include "ban_table_model.h"

#include <algorithm>

#include "platform/cell_text.h"

namespace qev {

BanTableModel::BanTableModel(BanTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
    table_.AddObserver(this);
}

BanTableModel::~BanTableModel() {
    table_.RemoveObserver(this);
}

int BanTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in this flat model.
    return parent.isValid() ? 0 : table_.ItemsCount();
}

int BanTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.ColumnsCount();
}

QVariant BanTableModel::data(const QModelIndex& index, int role) const {
    // checkIndex also rejects rows outside rowCount, so Item is asked only for a row that exists.
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const BanRow& row = table_.Item(index.row());
    // A row may have fewer sub-items than the table has columns.
    if (index.column() >= row.CellCount()) return QString();
    return CellText(row.Cell(index.column()));
}

QVariant BanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= table_.ColumnsCount()) return {};
    return CellText(table_.Column(section).Caption);
}

Qt::ItemFlags BanTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void BanTableModel::RowsAboutToBeInserted(int first, int last) {
    changing_ = true;
    beginInsertRows({}, first, last);
}

void BanTableModel::RowsInserted(int, int) {
    endInsertRows();
    // Lowered only after endInsertRows, because views adjust their selection during that call.
    changing_ = false;
    emit RowsSettled();
}

void BanTableModel::RowsAboutToBeRemoved(int first, int last) {
    changing_ = true;
    beginRemoveRows({}, first, last);
}

void BanTableModel::RowsRemoved(int, int) {
    endRemoveRows();
    changing_ = false;
    emit RowsSettled();
}

void BanTableModel::RowChanged(int row, int firstCell, int lastCell) {
    const int columns = table_.ColumnsCount();
    // Cells past the last column are not shown.
    if (firstCell >= columns) return;
    // The range is cut to the shown columns: with 5 columns, a change of cells 3 to 9 is signalled
    // for columns 3 to 4.
    emit dataChanged(index(row, firstCell), index(row, std::min(lastCell, columns - 1)), {Qt::DisplayRole});
}

void BanTableModel::AboutToReset() {
    changing_ = true;
    beginResetModel();
}

void BanTableModel::Reset() {
    endResetModel();
    changing_ = false;
    emit ColumnWidthsChanged();
    emit RowsSettled();
}

void BanTableModel::ColumnsChanged() {
    // Without columns the last section would be -1, so no header signal goes out.
    if (table_.ColumnsCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, table_.ColumnsCount() - 1);
    emit ColumnWidthsChanged();
}

void BanTableModel::SelectionChanged(int selected) {
    emit SelectedRowChanged(selected);
}

}  // namespace qev
