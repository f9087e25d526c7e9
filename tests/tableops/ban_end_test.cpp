// When a row's ban ends, by Delete old's rules, and the rows that cannot be
// judged.
#include "ban_end.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

namespace qev {
namespace {

constexpr BanTime k2021Mar05 = 1614954600;  // 05 Mar 2021 14:30:00 UTC

// A table of one row. The column count picks the layout: 2 for a ban list, 7 for a ban log. With 0
// there is no layout, and even a readable date gives no end.
struct EndCase {
    const char* name;
    int columns;
    BanRow row;
    std::optional<BanTime> end;  // nothing: the row cannot be judged
    bool noLength = false;
};

TEST(BanEndOfRow, FollowsTheRulesOfDeleteOld) {
    test::ScopedZone zone("UTC0");
    // These are sub-items, without the caption, so cell 1 in logWith is the date and cell 2 the
    // length in minutes.
    const std::vector<std::string> log = {"1", "05 Mar 2021 14:30:00", "60", "ip", "r", "a"};
    auto logWith = [&](int cell, std::string text) {
        std::vector<std::string> cells = log;
        cells[static_cast<std::size_t>(cell)] = std::move(text);
        return BanRow("name", cells);
    };
    // A log row ends at its date plus the length times 60: 1614954600 + 60 * 60 = 1614958200. An
    // unreadable date counts as -1 and the length is still added, but a length that is no number,
    // or a missing cell, leaves no end.
    const EndCase cases[] = {
        {"list", 2, BanRow("1", {"05 Mar 2021 14:30:00"}), k2021Mar05},
        {"list unbaned", 2, BanRow("1", {"UNBANED"}), 0},
        {"list unreadable time", 2, BanRow("1", {"tomorrow"}), -1},
        {"list without its time", 2, BanRow("1"), std::nullopt},
        {"log", 7, BanRow("name", log), k2021Mar05 + 3600},
        {"log of length 0", 7, logWith(2, "0"), k2021Mar05, true},
        {"log of negative length", 7, logWith(2, "-60"), k2021Mar05 - 3600},
        {"log with an unreadable date", 7, logWith(1, "soon"), -1 + 3600},
        {"log length no number", 7, logWith(2, "60m"), std::nullopt},
        {"log without its length", 7, BanRow("name", {"1", "05 Mar 2021 14:30:00"}), std::nullopt},
        {"no layout", 0, BanRow("1", {"05 Mar 2021 14:30:00"}), std::nullopt},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        BanTable table;
        table.Assign(std::vector<BanColumn>(static_cast<std::size_t>(c.columns)), {c.row});
        const auto end = BanEndOfRow(table, 0);
        // Stops on a mismatch, since *c.end below may be read only when it holds a value.
        ASSERT_EQ(end.has_value(), c.end.has_value());
        if (!end) continue;
        EXPECT_EQ(end->end, *c.end);
        EXPECT_EQ(end->noLength, c.noLength);
    }
}

// The comparison is strict, so 99 has passed at 100 but 100 has not. With noLength set, even 1000
// counts as ended.
TEST(BanEnd, AnEndExactlyNowStillRuns) {
    EXPECT_FALSE((BanEnd{100, false}).EndedBefore(100));
    EXPECT_TRUE((BanEnd{99, false}).EndedBefore(100));
    EXPECT_TRUE((BanEnd{1000, true}).EndedBefore(100));
}

}  // namespace
}  // namespace qev
