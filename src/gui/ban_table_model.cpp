#include "ban_table_model.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

#include "ban_end.h"
#include "ban_file_layout.h"
#include "editor_texts.h"
#include "platform/cell_text.h"

namespace qev {
namespace {

// The most characters of a cell the list shows (one byte each).
constexpr std::size_t kMostShownBytes = 1000;

// Whether column holds a part of the ban's end: the ban end of a ban list,
// the date and length of a ban log.
bool IsBanTimeColumn(int columns, int column) {
    if (columns == layout::kBanListColumns) return column == 1;
    if (columns == layout::kBanLogColumns) return column == 2 || column == 3;
    return false;
}

// Whether the row's time cell (ban list: the ban end; ban log: the date)
// names no time; Delete old takes such a date as the time -1.
bool TimeUnreadable(const BanTable& table, int rowIndex) {
    const int columns = table.ColumnsCount();
    const int cell = columns == layout::kBanListColumns ? 1 : columns == layout::kBanLogColumns ? 2 : 0;
    const BanRow& row = table.Item(rowIndex);
    CellRoom room;
    return cell > 0 && cell < row.CellCount() && ParseBanTime(row.Cell(cell, room)) == -1;
}

}  // namespace

BanTableModel::BanTableModel(EditorDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {
    document_.AddListObserver(this);
}

BanTableModel::~BanTableModel() {
    document_.RemoveListObserver(this);
}

int BanTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : document_.Rows().Count();
}

int BanTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : document_.Table().ColumnsCount();
}

QVariant BanTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const int tableRow = document_.Rows().TableRow(index.row());
    if (role == Qt::ForegroundRole) {
        if (!document_.Rows().Ended(tableRow)) return {};
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role == Qt::ToolTipRole) {
        if (!IsBanTimeColumn(document_.Table().ColumnsCount(), index.column())) return {};
        const QString tip = BanEndTip(tableRow);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role != Qt::DisplayRole) return {};
    const BanRow& row = document_.Table().Item(tableRow);
    // A row may have fewer sub-items than the table has columns.
    if (index.column() >= row.CellCount()) return QString();
    CellRoom room;  // a ban list row makes its texts for each paint and keeps none
    const std::string_view cell = row.Cell(index.column(), room);
    // A huge cell would cost seconds at every paint: the list shows its
    // beginning (the editor shows and edits the whole text).
    if (cell.size() <= kMostShownBytes) return CellText(cell);
    return CellText(cell.substr(0, kMostShownBytes)) + QChar(0x2026);
}

QString BanTableModel::BanEndTip(int tableRow) const {
    const BanTable& table = document_.Table();
    const auto end = BanEndOfRow(table, tableRow);
    if (!end) return {};
    const BanEndFacts facts{end->end, end->noLength, TimeUnreadable(table, tableRow)};
    return QString::fromStdString(qev::BanEndTip(facts, document_.Rows().JudgingTime()));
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
    emit dataChanged(index(first, std::min(firstCell, lastColumn)), index(last, std::min(lastCell, lastColumn)));
}

void BanTableModel::LayoutAboutToChange() {
    ++changing_;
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
