// The purge and the search against plain reference models written here the
// obvious way, on a few hundred random tables each.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "contains_text.h"
#include "purge_old_entries.h"
#include "row_search.h"
#include "test_support.h"

namespace qev {
namespace {

constexpr BanTime kNow = 1700000040;  // 14 Nov 2023 22:14:00 UTC

// The ends of the dates the tables are made of, in UTC, worked out by hand
// rather than by the code under test; -1 for a text that names no time.
BanTime ReferenceTime(const std::string& date) {
    // A date not listed makes at() throw std::out_of_range, so a date added to the random tables
    // must be added here too. The values hold only in the UTC0 zone that the tests set.
    static const std::map<std::string, BanTime> kTimes = {
        {"unbaned", 0},
        {"", -1},
        {"garbage", -1},
        {"01 Jan 2020 00:00:00", 1577836800},
        {"01 Jan 2030 00:00:00", 1893456000},
        {"14 Nov 2023 22:14:00", kNow},
        {"14 Nov 2023 21:14", kNow - 3600},
        {"19 Jan 2038 03:15", 2147483700},
    };
    return kTimes.at(date);
}

// The ban lengths of the tables, read by hand: leading blanks and a sign
// allowed, nothing after the digits, 32 bits.
std::int64_t ReferenceLength(const std::string& text) {
    // A length missing here counts as unreadable, as 'abc', the empty text and '99999999999' do,
    // so a new valid length must be listed. The result is 64-bit because 2147483647 minutes are
    // 128849018820 seconds.
    static const std::map<std::string, std::int64_t> kLengths = {{"0", 0},   {"1", 1},  {"60", 60},
                                                                 {"-5", -5}, {" 7", 7}, {"2147483647", 2147483647}};
    const auto found = kLengths.find(text);
    if (found == kLengths.end()) throw std::runtime_error("'" + text + "' is not a valid integer value");
    return found->second;
}

// The pairwise purge: every row compared with every row above it, errors
// met in the order the pairwise scan meets them, nothing changed on error.
std::variant<std::vector<BanRow>, std::string> ReferencePurge(int columns, const std::vector<BanRow>& rows) {
    // Other column counts come back whole, matching a purge that removes nothing.
    if (columns != 2 && columns != 7) return rows;
    const int n = static_cast<int>(rows.size());
    auto where = [](int i) { return "Row " + std::to_string(i + 1) + ": "; };
    // Throws the message as a plain string, which the outer catch returns as the expected error.
    auto key = [&](int i) -> std::string {
        if (columns == 2) return std::string(rows[static_cast<std::size_t>(i)].Caption());
        if (rows[static_cast<std::size_t>(i)].SubItemsCount() < 1) throw where(i) + "List index out of bounds (0)";
        return std::string(rows[static_cast<std::size_t>(i)].SubItemsGet(0));
    };
    std::vector<bool> superseded(static_cast<std::size_t>(n), false), remove(static_cast<std::size_t>(n), false);
    try {
        // This pass reads the keys before any row is judged, so a missing key in row 1 is reported
        // even when row 5 has a bad length. It works from the bottom up, so of several missing
        // keys the lowest is named.
        for (int i = n - 1; i >= 0; --i) {
            const std::string k = key(i);
            for (int j = i - 1; j >= 0; --j)
                if (key(j) == k) superseded[static_cast<std::size_t>(j)] = true;
        }
        for (int i = n - 1; i >= 0; --i) {
            const BanRow& row = rows[static_cast<std::size_t>(i)];
            auto cell = [&](int j) -> std::string {
                if (row.SubItemsCount() <= j) throw where(i) + "List index out of bounds (" + std::to_string(j) + ")";
                return std::string(row.SubItemsGet(j));
            };
            // Tested before any cell is read: a superseded row goes without an error even if its
            // date or length is missing or unreadable.
            if (superseded[static_cast<std::size_t>(i)]) {
                remove[static_cast<std::size_t>(i)] = true;
            } else if (columns == 2) {
                remove[static_cast<std::size_t>(i)] = ReferenceTime(cell(0)) < kNow;
            } else {
                // Both cells are fetched before the length is converted, so a row without its date
                // reports index 1, and one lacking only its length reports index 2.
                const std::string date = cell(1), lengthText = cell(2);
                std::int64_t length;
                try {
                    length = ReferenceLength(lengthText);
                } catch (const std::exception& e) {
                    throw where(i) + e.what();
                }
                // The date 21:14 with 60 minutes gives kNow - 3600 + 3600 = kNow, which is not
                // before now, so the row stays. Length 0 goes whatever the date.
                remove[static_cast<std::size_t>(i)] = length * 60 + ReferenceTime(date) < kNow || length == 0;
            }
        }
    } catch (const std::string& message) {
        return message;
    }
    std::vector<BanRow> kept;
    for (int i = 0; i < n; ++i)
        if (!remove[static_cast<std::size_t>(i)]) kept.push_back(rows[static_cast<std::size_t>(i)]);
    return kept;
}

// Uses the generator's raw output, which the C++ standard fixes for a given seed, so each platform
// draws the same values. The vector must not be empty, and it must outlive the reference returned.
template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& values) {
    return values[random() % values.size()];
}

// Makes 0 to 11 rows from only six keys, so duplicates are common. Three of the keys differ just
// by a blank and must stay distinct.
std::vector<BanRow> RandomRows(std::mt19937& random, int columns) {
    const std::vector<std::string> keys = {"1", "2", "3", "1 ", " 1", "deleted650"};
    const std::vector<std::string> dates = {"unbaned",
                                            "",
                                            "garbage",
                                            "01 Jan 2020 00:00:00",
                                            "01 Jan 2030 00:00:00",
                                            "14 Nov 2023 22:14:00",
                                            "14 Nov 2023 21:14",
                                            "19 Jan 2038 03:15"};
    const std::vector<std::string> lengths = {"0", "1", "60", "abc", "", "-5", " 7", "2147483647", "99999999999"};
    std::vector<BanRow> rows(random() % 12);
    for (BanRow& row : rows) {
        row.SetCaption(columns == 2 ? Pick(random, keys) : "name");
        // One row in eight, on average, gets 0, 1 or 2 sub-items instead of a full set, which
        // brings in the missing-cell errors.
        const int subItems = random() % 8 == 0 ? static_cast<int>(random() % 3) : columns - 1;
        for (int j = 0; j < subItems; ++j) {
            if (columns == 2)
                row.SubItemsAdd(Pick(random, dates));
            else if (j == 0)
                row.SubItemsAdd(Pick(random, keys));
            else if (j == 1)
                row.SubItemsAdd(Pick(random, dates));
            else if (j == 2)
                row.SubItemsAdd(Pick(random, lengths));
            else
                row.SubItemsAdd("x");
        }
    }
    return rows;
}

TEST(PurgeProperty, EqualsThePairwiseModel) {
    test::ScopedZone zone("UTC0");
    std::mt19937 random(11);
    for (int run = 0; run < 600; ++run) {
        // Of the 600 runs, 60 use three columns, which the purge leaves alone, 300 use two and 240
        // use seven.
        const int columns = run % 10 == 0 ? 3 : (run % 2 ? 2 : 7);
        const std::vector<BanRow> rows = RandomRows(random, columns);
        BanTable table;
        table.Assign(std::vector<BanColumn>(static_cast<std::size_t>(columns)), rows);
        const auto expected = ReferencePurge(columns, rows);
        try {
            const int removed = PurgeOldEntries(table, kNow);
            // The text after << is evaluated only on failure, when expected holds the message, so
            // std::get finds the string it asks for.
            ASSERT_TRUE(std::holds_alternative<std::vector<BanRow>>(expected))
                << "run " << run << ": expected " << std::get<std::string>(expected);
            EXPECT_EQ(table.Items(), std::get<std::vector<BanRow>>(expected)) << "run " << run;
            EXPECT_EQ(removed, static_cast<int>(rows.size() - table.Items().size()));
        } catch (const std::runtime_error& e) {
            ASSERT_TRUE(std::holds_alternative<std::string>(expected)) << "run " << run << ": " << e.what();
            EXPECT_EQ(e.what(), std::get<std::string>(expected)) << "run " << run;
            // After an error the table must be whole, including rows below the bad one whose bans
            // have ended.
            EXPECT_EQ(table.Items(), rows) << "run " << run;
        }
    }
}

// Tables big enough for the purge to hash, compare and judge on two
// threads, with keys met in both halves, against the last-key model: a row
// stays when it is the last of its key and its ban runs.
TEST(PurgeProperty, BigTablesEqualTheLastKeyModel) {
    test::ScopedZone zone("UTC0");
    std::mt19937 random(8);
    const std::vector<std::string> dates = {"unbaned", "01 Jan 2020 00:00:00", "01 Jan 2030 00:00:00",
                                            "14 Nov 2023 22:14:00", "19 Jan 2038 03:15"};
    // Each of these converts to a number and each row gets all its cells, so the purge has no
    // error to raise and the model needs none.
    const std::vector<std::string> lengths = {"0", "1", "60", " 7", "2147483647"};
    for (const int columns : {2, 7}) {
        std::vector<BanRow> rows(250000);
        std::map<std::string, std::size_t> last;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string key = std::to_string(random() % 20000);
            if (columns == 2)
                rows[i] = BanRow(key, {Pick(random, dates)});
            else
                rows[i] = BanRow("name", {key, Pick(random, dates), Pick(random, lengths), "ip", "why", "admin"});
            // Later rows overwrite the index, so after the loop each key maps to its last row.
            last[key] = i;
        }
        std::vector<BanRow> expected;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BanRow& row = rows[i];
            // Cell counts the caption as 0, so a log's key, date and length are cells 1, 2 and 3,
            // one more than their sub-item indexes.
            const std::string key(row.Cell(columns == 2 ? 0 : 1));
            const BanTime end =
                columns == 2 ? ReferenceTime(std::string(row.Cell(1)))
                             : ReferenceTime(std::string(row.Cell(2))) + 60 * ReferenceLength(std::string(row.Cell(3)));
            // In lengths only the text '0' has the value 0, so comparing the text is enough.
            const bool running = end >= kNow && (columns == 2 || row.Cell(3) != "0");
            if (last[key] == i && running) expected.push_back(row);
        }
        BanTable table;
        // The model has copied the rows it expects by now, so rows can be moved from; it must not
        // be read after this.
        table.Assign(std::vector<BanColumn>(static_cast<std::size_t>(columns)), std::move(rows));
        PurgeOldEntries(table, kNow);
        ASSERT_EQ(table.ItemsCount(), static_cast<int>(expected.size())) << columns << " columns";
        EXPECT_TRUE(table.Items() == expected) << columns << " columns";
    }
}

bool ReferenceContains(const std::string& text, const std::string& pattern) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    // Adding on the left avoids an unsigned wrap: text.size() - pattern.size() would be huge for a
    // pattern longer than the text. An empty pattern matches at i = 0, even in an empty text.
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        bool all = true;
        for (std::size_t j = 0; j < pattern.size() && all; ++j) all = fold(text[i + j]) == fold(pattern[j]);
        if (all) return true;
    }
    return false;
}

// Find and then Next until nothing more is found visits exactly the cells the
// plain scan finds, in order.
TEST(SearchProperty, FindAndNextVisitWhatAPlainScanFinds) {
    std::mt19937 random(5);
    // The characters '[' and '{' are 32 apart, like 'A' and 'a', and so are the bytes C0 and E0. A
    // fold that reached beyond a-z would match them and differ from the plain scan.
    const std::string alphabet = "aAbB[{ \xE0\xC0";
    auto randomText = [&](std::size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char& c : s) c = alphabet[random() % alphabet.size()];
        return s;
    };
    for (int run = 0; run < 300; ++run) {
        std::vector<BanRow> rows(random() % 6);
        for (BanRow& row : rows) {
            row.SetCaption(randomText(20));
            for (int j = static_cast<int>(random() % 9); j > 0; --j) row.SubItemsAdd(randomText(30));
        }
        BanTable table;
        table.Assign({}, rows);
        // The added 'a' keeps the pattern from being empty; it has 1 to 4 characters.
        const std::string pattern = randomText(3) + "a";
        std::vector<SearchHit> expected, found;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < rows[static_cast<std::size_t>(r)].CellCount(); ++c)
                if (ReferenceContains(std::string(rows[static_cast<std::size_t>(r)].Cell(c)), pattern))
                    expected.push_back({r, c});
        RowSearch search;
        // Next is given no pattern, so search must carry it over from Find, along with the place
        // reached. The loop ends at the first outcome other than Hit.
        for (auto result = search.Find(table, pattern); result.outcome == RowSearch::Outcome::Hit;
             result = search.Next(table, "/file"))
            found.push_back(result.hit);
        ASSERT_EQ(found, expected) << "run " << run << " pattern " << pattern;
        // Checks ContainsText on each cell by itself, including those where nothing is found.
        for (const BanRow& row : rows)
            for (int c = 0; c < row.CellCount(); ++c)
                ASSERT_EQ(ContainsText(row.Cell(c), pattern), ReferenceContains(std::string(row.Cell(c)), pattern));
    }
}

}  // namespace
}  // namespace qev
