// Hide expired judged incrementally: after any run of edits, inserts,
// deletes and wholesale changes, and the judging time moving either way, a
// list kept only from what VisibleRows told it holds exactly the rows whose
// ban runs at the judging time, and a tick at which no ban ends tells the
// list nothing.
#include <gtest/gtest.h>

#include <random>

#include "ban_end.h"
#include "ban_table.h"
#include "visible_rows.h"

namespace qev::test {
namespace {

const BanTime kBase = ParseBanTime("01 Jun 2030 12:00");

// A list that knows only what it was told: the captions of its rows.
class MirrorList : public ListObserver {
public:
    MirrorList(const BanTable& table, const VisibleRows& rows) : table_(table), rows_(rows) {}
    std::vector<std::string> captions;
    int told = 0;

    // A list's row count must not move before it hears that it will.
    void RowsAboutToBeInserted(int, int) override {
        ++told;
        EXPECT_EQ(rows_.Count(), static_cast<int>(captions.size()));
    }
    void RowsInserted(int first, int last) override {
        EXPECT_EQ(rows_.Count(), static_cast<int>(captions.size()) + last - first + 1);
        for (int i = first; i <= last; ++i)
            captions.insert(captions.begin() + i, std::string(table_.Item(rows_.TableRow(i)).Caption()));
    }
    void RowsAboutToBeRemoved(int first, int last) override {
        ++told;
        EXPECT_EQ(rows_.Count(), static_cast<int>(captions.size()));
        removing_ = {first, last};
    }
    void RowsRemoved(int first, int last) override {
        EXPECT_EQ(std::make_pair(first, last), removing_);
        captions.erase(captions.begin() + first, captions.begin() + last + 1);
    }
    void RowsChanged(int first, int last, int, int) override {
        ++told;
        for (int i = first; i <= last; ++i)
            captions[static_cast<std::size_t>(i)] = std::string(table_.Item(rows_.TableRow(i)).Caption());
    }
    void LayoutAboutToChange() override { ++told; }
    void LayoutChanged() override { Refill(); }
    void AboutToReset() override { ++told; }
    void Reset() override { Refill(); }
    void SelectionChanged() override {}

    void Refill() {
        captions.clear();
        for (int i = 0; i < rows_.Count(); ++i) captions.emplace_back(table_.Item(rows_.TableRow(i)).Caption());
    }

private:
    const BanTable& table_;
    const VisibleRows& rows_;
    std::pair<int, int> removing_;
};

int serial = 0;

// A ban list row with a caption of its own and a time near kBase,
// "unbaned", a text that names no time, or no time cell (it cannot be judged).
BanRow RandomRow(std::mt19937& random) {
    BanRow row("r" + std::to_string(serial++));
    switch (random() % 10) {
        case 0: break;
        case 1: row.SubItemsAdd("unbaned"); break;
        case 2: row.SubItemsAdd("soon"); break;
        default: row.SubItemsAdd(BanTimeToText(kBase + static_cast<BanTime>(random() % 20) * 60));
    }
    return row;
}

std::vector<std::string> RunningCaptions(const BanTable& table, BanTime now, bool hiding) {
    std::vector<std::string> captions;
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const auto end = BanEndOfRow(table, i);
        if (!hiding || !end || !end->EndedBefore(now)) captions.emplace_back(table.Item(i).Caption());
    }
    return captions;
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
            if (n > 0 && table.Item(at).SubItemsCount() > 0)
                table.SubItemsPut(at, 0, BanTimeToText(kBase + static_cast<BanTime>(random() % 20) * 60));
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

TEST(VisibleRowsTest, TheListHoldsExactlyTheRunningRowsThroughChangesTicksAndToggles) {
    std::mt19937 random(20);
    BanTable table;
    std::vector<BanRow> rows;
    for (int i = 0; i < 60; ++i) rows.push_back(RandomRow(random));
    table.Assign({{"qev_id"}, {"Бан до / Ban for"}}, std::move(rows));
    BanTime now = kBase;
    VisibleRows visible(table, now);
    MirrorList list(table, visible);
    visible.AddObserver(&list);
    list.Refill();
    visible.SetHiding(true);
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const unsigned what = random() % 20;
        if (what < 6) {
            now = kBase + static_cast<BanTime>(random() % 24) * 60 - 120;
            visible.SetJudgingTime(now);
        } else if (what == 6) {
            visible.SetHiding(!visible.Hiding());
        } else {
            RandomChange(table, random);
        }
        ASSERT_EQ(list.captions, RunningCaptions(table, now, visible.Hiding()));
        ASSERT_EQ(visible.HiddenCount(), table.ItemsCount() - visible.Count());
        for (int i = 0; i < visible.Count(); ++i) ASSERT_EQ(visible.ListRow(visible.TableRow(i)), i);
    }
    // Between two ends nothing changes: the list hears nothing.
    visible.SetHiding(true);
    visible.SetJudgingTime(kBase + 90);
    const int told = list.told;
    visible.SetJudgingTime(kBase + 100);
    EXPECT_EQ(list.told, told);
    visible.RemoveObserver(&list);
}

}  // namespace
}  // namespace qev::test
