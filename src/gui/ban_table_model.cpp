#include "ban_table_model.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <algorithm>
#include <ctime>
#include <utility>

#include "ban_end.h"
#include "ban_file_layout.h"
#include "platform/cell_text.h"

namespace qev {
namespace {

// "361 d 4 h", "5 h 12 min", "7 min": the two largest units, at least one.
QString Duration(BanTime seconds) {
    const BanTime minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (days > 0) return QStringLiteral("%1 d %2 h").arg(days).arg(hours % 24);
    if (hours > 0) return QStringLiteral("%1 h %2 min").arg(hours).arg(minutes % 60);
    return QStringLiteral("%1 min").arg(minutes);
}

// "3 d", "5 h", "7 min": the largest unit only.
QString Roughly(BanTime seconds) {
    const BanTime minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (days > 0) return QStringLiteral("%1 d").arg(days);
    if (hours > 0) return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 min").arg(minutes);
}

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

BanTableModel::BanTableModel(BanTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table), now_(static_cast<BanTime>(std::time(nullptr))) {
    table_.AddObserver(this);
}

BanTableModel::~BanTableModel() {
    table_.RemoveObserver(this);
}

int BanTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.ItemsCount();
}

int BanTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.ColumnsCount();
}

QVariant BanTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    if (role == Qt::ForegroundRole) {
        if (!Ended(index.row())) return {};
        return QGuiApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    }
    if (role == Qt::ToolTipRole) {
        if (!IsBanTimeColumn(table_.ColumnsCount(), index.column())) return {};
        const QString tip = BanEndTip(index.row());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    if (role != Qt::DisplayRole) return {};
    const BanRow& row = table_.Item(index.row());
    // A row may have fewer sub-items than the table has columns.
    if (index.column() >= row.CellCount()) return QString();
    CellRoom room;  // a ban list row makes its texts for each paint and keeps none
    return CellText(row.Cell(index.column(), room));
}

bool BanTableModel::Ended(int row) const {
    if (order_.Built()) return order_.Ended(row, now_);
    const auto end = BanEndOfRow(table_, row);
    return end && end->EndedBefore(now_);
}

QString BanTableModel::BanEndTip(int row) const {
    const auto end = BanEndOfRow(table_, row);
    if (!end) return {};
    if (end->noLength) return QStringLiteral("истёк: срок 0/ended: length 0");
    if (TimeUnreadable(table_, row)) return QStringLiteral("дата не читается/date unreadable");
    if (end->end <= 0) return QStringLiteral("истёк/ended");
    if (end->EndedBefore(now_)) return QStringLiteral("истёк/ended %1 ago").arg(Roughly(now_ - end->end));
    const QString until =
        QLocale::c().toString(QDateTime::fromSecsSinceEpoch(end->end), QStringLiteral("dd MMM yyyy hh:mm"));
    return QStringLiteral("до/until %1 — осталось/left %2").arg(until, Duration(end->end - now_));
}

void BanTableModel::SetJudgingTime(BanTime now) {
    const BanTime before = std::exchange(now_, now);
    if (table_.ItemsCount() == 0 || table_.ColumnsCount() == 0) return;
    if (order_.Built()) {
        // Tooltips are made when asked; only the rows that turned ended or
        // running change colour, and only they may change the filter's mind.
        EmitRowsChanged(order_.Flipped(before, now));
        return;
    }
    emit dataChanged(index(0, 0), index(table_.ItemsCount() - 1, table_.ColumnsCount() - 1),
                     {Qt::ForegroundRole, Qt::ToolTipRole});
}

void BanTableModel::EmitRowsChanged(const std::vector<int>& rows) {
    if (rows.empty()) return;
    // A proxy and the list's row header take each signal in a time that
    // grows with the table: a few ranges, or one signal for them all.
    constexpr std::size_t kMostRanges = 4;
    if (rows.size() > kMostRanges) {
        emit RowsJudgedAgain();
        return;
    }
    const int lastColumn = table_.ColumnsCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        emit dataChanged(index(rows[i], 0), index(rows[j], lastColumn));
        i = j + 1;
    }
}

void BanTableModel::KeepEndOrder(bool keep) {
    if (keep == order_.Built()) return;
    if (keep)
        order_.Build(table_);
    else
        order_.Clear();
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

void BanTableModel::RowsInserted(int first, int last) {
    if (order_.Built()) order_.Inserted(table_, first, last);
    endInsertRows();
    changing_ = false;
    emit RowsSettled();
}

void BanTableModel::RowsAboutToBeRemoved(int first, int last) {
    changing_ = true;
    beginRemoveRows({}, first, last);
}

void BanTableModel::RowsRemoved(int first, int last) {
    if (order_.Built()) order_.Removed(first, last);
    endRemoveRows();
    changing_ = false;
    emit RowsSettled();
}

void BanTableModel::RowChanged(int row, int firstCell, int lastCell) {
    if (order_.Built()) order_.Changed(table_, row);
    const int columns = table_.ColumnsCount();
    // Cells past the last column are not shown.
    if (firstCell >= columns) return;
    emit dataChanged(index(row, firstCell), index(row, std::min(lastCell, columns - 1)), {Qt::DisplayRole});
}

void BanTableModel::AboutToReset() {
    changing_ = true;
    beginResetModel();
}

void BanTableModel::Reset() {
    if (order_.Built()) order_.Build(table_);
    endResetModel();
    changing_ = false;
    emit ColumnWidthsChanged();
    emit RowsSettled();
}

void BanTableModel::ColumnsChanged() {
    if (table_.ColumnsCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, table_.ColumnsCount() - 1);
    emit ColumnWidthsChanged();
}

void BanTableModel::SelectionChanged(int selected) {
    emit SelectedRowChanged(selected);
}

}  // namespace qev
