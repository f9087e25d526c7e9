// The rows' ends in order: on a table large enough for two threads, the
// rows judged ended and the rows that flip between two times are exactly
// those a row-by-row judging gives.
#include <gtest/gtest.h>

#include <random>

#include "ban_end.h"
#include "ban_table.h"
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

// A table big enough to be judged and sorted on two threads, halves merged:
// at every time, the rows that flip between two times and the rows ended
// are exactly those a row-by-row judging gives.
TEST(RowEndOrderTest, ABigTableJudgedOnTwoThreadsFlipsExactlyItsRows) {
    std::mt19937 random(21);
    BanTable table;
    std::vector<BanRow> rows;
    for (int i = 0; i < 150000; ++i) rows.push_back(RandomRow(random));
    table.Assign({{"qev_id"}, {"Бан до / Ban for"}}, std::move(rows));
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
