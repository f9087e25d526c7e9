/*
 * Answers the view's reads straight from the document and passes the document's list notices on as
 * Qt model signals. A cell read first maps the list row to its table row, so rows left out of the
 * list need no case of their own. Insertions, removals, layout changes and resets arrive as a call
 * before and a call after; between the two changing_ stays above zero, and RowsSettled goes out
 * once the pair has closed.
 */
#include "ban_table_model.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "cell_tip.h"
#include "platform/cell_text.h"

namespace qev {

BanTableModel::BanTableModel(EditorDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {
    // The registration lasts until the destructor takes it back, so the document must outlive the
    // model.
    document_.AddListObserver(this);
}

BanTableModel::~BanTableModel() {
    document_.RemoveListObserver(this);
}

int BanTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no rows beneath them.
    return parent.isValid() ? 0 : document_.Rows().Count();
}

int BanTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : document_.Table().ColumnsCount();
}

QVariant BanTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int tableRow = document_.Rows().TableRow(index.row());
    if (role == Qt::ForegroundRole) {
        // An empty QVariant leaves the view its usual text colour.
        if (!document_.Rows().Ended(tableRow)) return {};
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role == Qt::ToolTipRole) {
        const QString tip = BanEndTip(tableRow, index.column());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role != Qt::DisplayRole) return {};
    const BanRow& row = document_.Table().Item(tableRow);
    // A row may have fewer sub-items than the table has columns.
    if (index.column() >= row.CellCount()) return QString();
    CellRoom room;  // a ban list row makes its texts for each paint and keeps none
    const std::string_view cell = row.Cell(index.column(), room);
    if (cell.size() <= kMostShownCellBytes) return CellText(cell);
    return CellText(ShownCellBytes(cell)) + QChar(0x2026);
}

QString BanTableModel::BanEndTip(int tableRow, int column) const {
    return QString::fromStdString(CellTip(document_, tableRow, column));
}

QVariant BanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= document_.Table().ColumnsCount()) return {};
    return CellText(document_.Table().Column(section).Caption);
}

Qt::ItemFlags BanTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void BanTableModel::RowsAboutToBeInserted(int first, int last) {
    ++changing_;
    beginInsertRows({}, first, last);
}

void BanTableModel::RowsInserted(int, int) {
    endInsertRows();
    // Lowered before the signal, so that a slot of RowsSettled finds Changing() false again.
    --changing_;
    emit RowsSettled();
}

void BanTableModel::RowsAboutToBeRemoved(int first, int last) {
    ++changing_;
    beginRemoveRows({}, first, last);
}

void BanTableModel::RowsRemoved(int, int) {
    endRemoveRows();
    --changing_;
    emit RowsSettled();
}

void BanTableModel::RowsChanged(int first, int last, int firstCell, int lastCell) {
    const int lastColumn = document_.Table().ColumnsCount() - 1;
    if (lastColumn < 0 || first > last) return;
    // Cells past the last column are clamped to it: with 5 columns, cells 0 to 9 become columns 0
    // to 4.
    emit dataChanged(index(first, std::min(firstCell, lastColumn)), index(last, std::min(lastCell, lastColumn)));
}

void BanTableModel::LayoutAboutToChange() {
    ++changing_;
    // Emitted before the list is taken, because views may make further persistent indexes in
    // answer to it. The table rows must be read now, while Rows() still has the old order.
    emit layoutAboutToBeChanged();
    // The persistent indexes (the view's current row, its selection) follow
    // their table rows through the change.
    layoutIndexes_ = persistentIndexList();
    layoutRows_.clear();
    for (const QModelIndex& i : layoutIndexes_) layoutRows_.push_back(document_.Rows().TableRow(i.row()));
}

void BanTableModel::LayoutChanged() {
    QModelIndexList moved;
    for (std::size_t k = 0; k < layoutRows_.size(); ++k) {
        const int row = document_.Rows().ListRow(layoutRows_[k]);
        // An index on table row 2 moves from list row 2 to 1 when table row 1 gets hidden. If its
        // own row is hidden, it becomes invalid.
        moved.push_back(row < 0 ? QModelIndex() : index(row, layoutIndexes_[static_cast<qsizetype>(k)].column()));
    }
    changePersistentIndexList(layoutIndexes_, moved);
    layoutIndexes_.clear();
    layoutRows_.clear();
    emit layoutChanged();
    --changing_;
    emit RowsSettled();
}

void BanTableModel::AboutToReset() {
    ++changing_;
    beginResetModel();
}

void BanTableModel::Reset() {
    endResetModel();
    --changing_;
    emit ColumnsReset();
    emit RowsSettled();
}

void BanTableModel::SelectionChanged() {
    emit SelectedRowChanged();
}

}  // namespace qev
