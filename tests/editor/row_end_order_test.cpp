// Hide expired judged incrementally: after any run of edits, inserts,
// deletes and wholesale changes, and the judging time moving either way,
// the filter shows exactly the rows whose ban runs at the judging time, and
// a tick at which no ban ends tells the views of nothing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <random>

#include "ban_end.h"
#include "ban_table.h"
#include "ban_table_model.h"
#include "expired_rows_filter.h"
#include "row_end_order.h"

namespace qev::test {
namespace {

const BanTime kBase = ParseBanTime("01 Jun 2030 12:00");

// A time text near kBase, "unbaned", or a text that names no time.
std::string RandomTime(std::mt19937& random) {
    switch (random() % 8) {
        case 0: return "unbaned";
        case 1: return "soon";
        default: return BanTimeToText(kBase + static_cast<BanTime>(random() % 20) * 60);
    }
}

// A ban list row: the id and a random time, or no time cell at all (it
// cannot be judged).
BanRow RandomRow(std::mt19937& random) {
    BanRow row(std::to_string(random() % 1000));
    if (random() % 10 != 0) row.SubItemsAdd(RandomTime(random));
    return row;
}

std::vector<int> RunningRows(const BanTable& table, BanTime now) {
    std::vector<int> rows;
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const auto end = BanEndOfRow(table, i);
        if (!end || !end->EndedBefore(now)) rows.push_back(i);
    }
    return rows;
}

std::vector<int> ShownRows(const ExpiredRowsFilter& filter) {
    std::vector<int> rows;
    for (int i = 0; i < filter.rowCount(); ++i) rows.push_back(filter.mapToSource(filter.index(i, 0)).row());
    return rows;
}

void RandomChange(BanTable& table, std::mt19937& random) {
    const int n = table.ItemsCount();
    const int at = n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0;
    switch (random() % 6) {
        case 0: table.ItemsAdd(RandomRow(random)); break;
        case 1:
            if (n > 0) table.Delete(at);
            break;
        case 2:
            if (n > 0) table.ReplaceRow(at, RandomRow(random));
            break;
        case 3:
            if (n > 0 && table.Item(at).SubItemsCount() > 0) table.SubItemsPut(at, 0, RandomTime(random));
            break;
        case 4: {
            std::vector<bool> flags(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = random() % 7 == 0;
            table.DeleteRows(flags);
            break;
        }
        default: table.InsertRows({std::min(at, n)}, {RandomRow(random)});
    }
}

TEST(RowEndOrderTest, FilterShowsExactlyTheRunningRowsThroughChangesAndTicks) {
    std::mt19937 random(20);
    BanTable table;
    std::vector<BanRow> rows;
    for (int i = 0; i < 60; ++i) rows.push_back(RandomRow(random));
    table.Assign({{"qev_id", 50}, {"Бан до / Ban for", 50}}, std::move(rows));
    BanTableModel model(table);
    BanTime now = kBase;
    model.SetJudgingTime(now);
    ExpiredRowsFilter filter;
    filter.Follow(&model);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        if (random() % 3 == 0) {
            now = kBase + static_cast<BanTime>(random() % 24) * 60 - 120;
            model.SetJudgingTime(now);
        } else {
            RandomChange(table, random);
        }
        ASSERT_EQ(ShownRows(filter), RunningRows(table, now));
        ASSERT_EQ(filter.HiddenCount(), table.ItemsCount() - filter.rowCount());
    }
    // Between two ends nothing changes: the views hear nothing.
    model.SetJudgingTime(kBase + 90);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetJudgingTime(kBase + 100);
    EXPECT_EQ(changed.count(), 0);
    // Following nothing, the model judges every row itself again.
    filter.Follow(nullptr);
    model.SetJudgingTime(kBase + 600);
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const auto end = BanEndOfRow(table, i);
        EXPECT_EQ(model.Ended(i), end && end->EndedBefore(kBase + 600)) << i;
    }
}

// A table big enough to be judged and sorted on two threads, halves merged:
// at every time, the rows that flip between two times and the rows ended
// are exactly those a row-by-row judging gives.
TEST(RowEndOrderTest, ABigTableJudgedOnTwoThreadsFlipsExactlyItsRows) {
    std::mt19937 random(21);
    BanTable table;
    std::vector<BanRow> rows;
    for (int i = 0; i < 150000; ++i) rows.push_back(RandomRow(random));
    table.Assign({{"qev_id", 50}, {"Бан до / Ban for", 50}}, std::move(rows));
    RowEndOrder order;
    order.Build(table);
    for (BanTime minute = -3; minute < 22; minute += 5) {
        const BanTime from = kBase + minute * 60, to = from + 300;
        std::vector<int> flipped;
        for (int i = 0; i < table.ItemsCount(); ++i) {
            const auto end = BanEndOfRow(table, i);
            const bool endedFrom = end && end->EndedBefore(from), endedTo = end && end->EndedBefore(to);
            ASSERT_EQ(order.Ended(i, from), endedFrom) << i;
            if (endedFrom != endedTo) flipped.push_back(i);
        }
        ASSERT_EQ(order.Flipped(from, to), flipped) << minute;
    }
}

}  // namespace
}  // namespace qev::test
