/*
 * Runs PurgeOldEntries at a fixed time and compares the rows that stay, the count it returns and
 * the errors it throws with expected values. In a table of two or seven columns, a row goes when a
 * later row has the same key or when its ban has ended. The cases feed two parameterised suites,
 * one for purges that succeed and one for those that throw; separate tests cover large tables,
 * error types and keys with equal hashes. Tests whose result depends on what a date means set the
 * zone to UTC first, because kNow is matched with UTC texts.
 */
#include "purge_old_entries.h"

#include <gtest/gtest.h>

#include <unordered_map>

#include <string>
#include <vector>

#include "convert_error.h"
#include "string_list_error.h"
#include "test_support.h"
#include "unreadable_date_error.h"

namespace qev {
namespace {

using test::ScopedZone;

constexpr BanTime kNow = 1700000040;  // 14 Nov 2023 22:14:00 UTC
// The same instant as kNow only while the zone is UTC, as PurgeTest sets it.
const std::string kNowText = "14 Nov 2023 22:14:00";
const std::string kFuture = "01 Jan 2030 00:00:00";
const std::string kPast = "01 Jan 2020 00:00:00";

std::vector<std::string> Captions(const BanTable& table) {
    std::vector<std::string> captions;
    for (const BanRow& row : table.Items()) captions.emplace_back(row.Caption());
    return captions;
}

// The rows in kept are in table order. An unreadable date counts as the time -1 unless a case asks
// for Refuse. The name becomes part of the test's name, so it must be unique in its suite and made
// of letters, digits or underscores.
struct PurgeCase {
    const char* name;
    int columns;
    std::vector<BanRow> rows;
    std::vector<std::string> kept;  // captions of the rows that stay
    UnreadableDates dates = UnreadableDates::AsTimes;
};

// GoogleTest finds this by argument type and shows the name in its output; without it the struct
// would be printed as raw bytes.
void PrintTo(const PurgeCase& c, std::ostream* os) {
    *os << c.name;
}

class PurgeTest : public testing::TestWithParam<PurgeCase> {};

TEST_P(PurgeTest, KeepsTheRunningLatestBans) {
    ScopedZone zone("UTC0");
    const PurgeCase& c = GetParam();
    BanTable table;
    table.Assign(std::vector<BanColumn>(static_cast<std::size_t>(c.columns)), c.rows);
    const int removed = PurgeOldEntries(table, kNow, c.dates);
    // In a log the captions are names, not keys, so two rows with one key can still be told apart.
    // Comparing the lists also checks the order.
    EXPECT_EQ(Captions(table), c.kept);
    EXPECT_EQ(removed, static_cast<int>(c.rows.size() - c.kept.size()));
}

BanRow List(const std::string& id, const std::string& end) {
    return BanRow(id, {end});
}
// A ban log row's key is the id in the first sub-item, not the name in the caption as in a ban
// list. The length, in minutes, is the third sub-item.
BanRow Log(const std::string& name, const std::string& id, const std::string& date, const std::string& length) {
    return BanRow(name, {id, date, length, "1.2.3.4", "reason", "admin"});
}

// The end is compared strictly with kNow, so 22:14:00 stays and 22:13:00 goes. 19 Jan 2038 03:15
// is 2147483700, above the 32-bit maximum of 2147483647, so a time kept in 32 bits would wrap and
// drop the row. In SupersededRowNeedsNoBanEnd the first row has no end cell but raises no error,
// because the later row with its key removes it unread.
INSTANTIATE_TEST_SUITE_P(
    BanList, PurgeTest,
    testing::Values(
        PurgeCase{"LaterRowSupersedes", 2, {List("A", kFuture), List("B", kFuture), List("A", kFuture)}, {"B", "A"}},
        PurgeCase{
            "PaddedKeyIsAnotherKey", 2, {List("123", kFuture), List("123       ", kFuture)}, {"123", "123       "}},
        PurgeCase{"UnbanedAndUnreadableTimesEnded",
                  2,
                  {List("1", "unbaned"), List("2", "tomorrow"), List("3", ""), List("4", kPast), List("5", kFuture)},
                  {"5"}},
        PurgeCase{"EndingExactlyNowStays", 2, {List("1", kNowText), List("2", "14 Nov 2023 22:13:00")}, {"1"}},
        PurgeCase{
            "AfterYear2038Stays", 2, {List("1", "19 Jan 2038 03:15"), List("2", "01 Jan 2100 00:00")}, {"1", "2"}},
        PurgeCase{"MarkerLikeKeyIsOrdinary", 2, {List("deleted650", kFuture)}, {"deleted650"}},
        PurgeCase{"SupersededRowNeedsNoBanEnd", 2, {BanRow("A"), List("A", kFuture)}, {"A"}},
        PurgeCase{"EmptyTable", 2, {}, {}}),
    [](const auto& info) { return info.param.name; });

// A ban ends at its date plus length * 60 seconds: kPast with 99999999 minutes gives 1577836800 +
// 5999999940 = 7577836740, after kNow. The longest length, 2147483647 * 60 = 128849018820, needs
// 64 bits. Key 7 loses both rows in UpperOfTwoGoesEvenIfRunning: the upper is superseded although
// it runs, and the lower ended a minute after kPast.
INSTANTIATE_TEST_SUITE_P(
    BanLog, PurgeTest,
    testing::Values(
        PurgeCase{
            "RunningStaysEndedGoes", 7, {Log("run", "1", kPast, "99999999"), Log("ended", "2", kPast, "60")}, {"run"}},
        PurgeCase{
            "LengthZeroGoesEvenInTheFuture", 7, {Log("zero", "1", kFuture, "0"), Log("ok", "2", kFuture, "1")}, {"ok"}},
        PurgeCase{"UnreadableDateCountsFromMinusOne",
                  7,
                  // -1 + 28333334 * 60 is a second before now; -1 + 28333335 * 60 is after.
                  {Log("short", "1", "garbage", "28333334"), Log("long", "2", "", "28333335")},
                  {"long"}},
        PurgeCase{"UpperOfTwoGoesEvenIfRunning",
                  7,
                  {Log("upper", "7", kFuture, "60"), Log("other", "8", kFuture, "1"), Log("lower", "7", kPast, "1")},
                  {"other"}},
        PurgeCase{"SupersededRowIsNotRead",
                  7,
                  {BanRow("bad", {"7", ""}), Log("bad2", "7", "", "abc"), Log("last", "7", kFuture, "5")},
                  {"last"}},
        PurgeCase{"EndingExactlyNowStays",
                  7,
                  {Log("now", "1", "14 Nov 2023 21:14", "60"), Log("before", "2", "14 Nov 2023 21:13", "60")},
                  {"now"}},
        PurgeCase{"VeryLongBanDoesNotWrap", 7, {Log("long", "1", kPast, "2147483647")}, {"long"}},
        PurgeCase{"NegativeLengthEndsEarlier", 7, {Log("neg", "1", kFuture, "-99999999")}, {}},
        PurgeCase{"PaddedLength", 7, {Log("pad", "1", kFuture, "  +5")}, {"pad"}}),
    [](const auto& info) { return info.param.name; });

// Refusing unreadable dates refuses only those of rows the purge must judge.
INSTANTIATE_TEST_SUITE_P(
    RefusingUnreadableDates, PurgeTest,
    testing::Values(
        PurgeCase{"SupersededRowIsNotJudged",
                  7,
                  {Log("old", "1", "2030-01-01 00:00", "60"), Log("new", "1", kFuture, "60")},
                  {"new"},
                  UnreadableDates::Refuse},
        PurgeCase{"LengthZeroGoesWhateverTheDate",
                  7,
                  {Log("zero", "1", "garbage", "0"), Log("ok", "2", kFuture, "1")},
                  {"ok"},
                  UnreadableDates::Refuse},
        PurgeCase{"UnbanedIsATime",
                  7,
                  {Log("unbaned", "1", "UNBANED", "60"), Log("ok", "2", kFuture, "1")},
                  {"ok"},
                  UnreadableDates::Refuse},
        PurgeCase{
            "BanListEndsStillEnd", 2, {List("1", "garbage"), List("2", kFuture)}, {"2"}, UnreadableDates::Refuse}),
    [](const auto& info) { return info.param.name; });

// Equal captions, or an end in 2020, would cost rows in a ban list; with these column counts
// nothing is removed and the result is 0.
INSTANTIATE_TEST_SUITE_P(OtherLayouts, PurgeTest,
                         testing::Values(PurgeCase{"NoColumns", 0, {BanRow("a"), BanRow("a")}, {"a", "a"}},
                                         PurgeCase{"ThreeColumns", 3, {List("a", kPast)}, {"a"}}),
                         [](const auto& info) { return info.param.name; });

// The message is the whole text of the error. Its row number counts from 1, its list index counts
// sub-items from 0.
struct ErrorCase {
    const char* name;
    int columns;
    std::vector<BanRow> rows;
    std::string message;
    UnreadableDates dates = UnreadableDates::AsTimes;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class PurgeErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(PurgeErrorTest, NamesTheRowAndLeavesTheTableAsItWas) {
    ScopedZone zone("UTC0");
    const ErrorCase& c = GetParam();
    BanTable table;
    table.Assign(std::vector<BanColumn>(static_cast<std::size_t>(c.columns)), c.rows);
    try {
        PurgeOldEntries(table, kNow, c.dates);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    // Compares whole rows, not just captions. In LengthNotANumber row 3 is judged first and has
    // ended, yet it must still be there after row 2 throws.
    EXPECT_EQ(table.Items(), c.rows);
}

// A table big enough to be judged on two threads, with an error in each
// half: the lowest row's is the one reported, as one thread from the bottom
// up meets it first.
TEST(PurgeErrorsOfABigTable, NameTheLowestRowOfEitherHalf) {
    ScopedZone zone("UTC0");
    struct Case {
        const char* what;
        BanRow upper, lower;
        std::string message;
    } cases[] = {
        {"lengths", Log("u", "1", kPast, "upper"), Log("l", "2", kPast, "lower"),
         "Row 200001: 'upper' is not a valid integer value"},
        {"missing keys", BanRow("u"), BanRow("l"), "Row 200001: List index out of bounds (0)"},
    };
    for (const Case& c : cases) {
        std::vector<BanRow> rows;
        for (int i = 0; i < 250000; ++i) rows.push_back(Log("n", std::to_string(i), kFuture, "1"));
        // Upper and lower go by index here: 200000 is nearer the bottom of the table, so its error
        // is the one reported, as row 200001 counting from 1. The keys 1 and 2 occur otherwise
        // only at indexes 1 and 2, above both bad rows, so neither bad row is superseded and both
        // must be judged.
        rows[10] = c.lower;
        rows[200000] = c.upper;
        BanTable table;
        table.Assign(std::vector<BanColumn>(7), rows);
        try {
            PurgeOldEntries(table, kNow);
            // Unlike FAIL, this does not return, so the second case still runs.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.what;
        }
        EXPECT_EQ(table.ItemsCount(), 250000) << c.what;
    }
}

// Within a row the date cell is looked up first, so one sub-item fails on index 1 and two fail on
// index 2. The length is converted before the date's text, though, so LengthReadBeforeDate reports
// 'abc' and not 'x'. The length 2147483648 is one above the 32-bit maximum and is refused like
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, PurgeErrorTest,
    testing::Values(
        ErrorCase{"LengthNotANumber",
                  7,
                  {Log("run", "1", kFuture, "60"), Log("bad", "2", kPast, "abc"), Log("ended", "3", kPast, "1")},
                  "Row 2: 'abc' is not a valid integer value"},
        ErrorCase{"EmptyRowAddedLast",
                  7,
                  {Log("dup", "1", kPast, "1"), Log("dup", "1", kPast, "1"), BanRow("", {"", "", "", "", "", ""})},
                  "Row 3: '' is not a valid integer value"},
        ErrorCase{"TwoSubItems",
                  7,
                  {BanRow("a", {"1", kFuture}), Log("b", "2", kFuture, "1")},
                  "Row 1: List index out of bounds (2)"},
        ErrorCase{"OneSubItem", 7, {BanRow("a", {"1"})}, "Row 1: List index out of bounds (1)"},
        ErrorCase{"NoKey",
                  7,
                  {Log("a", "1", kFuture, "1"), BanRow("b"), Log("c", "1", kFuture, "1")},
                  "Row 2: List index out of bounds (0)"},
        ErrorCase{"ListRowWithoutEnd", 2, {List("1", kFuture), BanRow("2")}, "Row 2: List index out of bounds (0)"},
        ErrorCase{"LengthOutOfRange",
                  7,
                  {Log("big", "1", kFuture, "2147483648")},
                  "Row 1: '2147483648' is not a valid integer value"},
        ErrorCase{
            "UnreadableDate",
            7,
            {Log("run", "1", kFuture, "60"), Log("bad", "2", "2030-01-01 00:00", "60"), Log("ended", "3", kPast, "1")},
            "Row 2: the date '2030-01-01 00:00' names no time",
            UnreadableDates::Refuse},
        // Rows are judged from the bottom up, whatever the error.
        ErrorCase{"LowerUnreadableDateFirst",
                  7,
                  {Log("a", "1", "x", "5"), Log("b", "2", kFuture, "abc"), Log("c", "3", "", "5")},
                  "Row 3: the date '' names no time",
                  UnreadableDates::Refuse},
        ErrorCase{"LowerLengthErrorFirst",
                  7,
                  {Log("a", "1", "x", "5"), Log("b", "2", kFuture, "abc")},
                  "Row 2: 'abc' is not a valid integer value",
                  UnreadableDates::Refuse},
        ErrorCase{"LengthReadBeforeDate",
                  7,
                  {Log("a", "1", "x", "abc")},
                  "Row 1: 'abc' is not a valid integer value",
                  UnreadableDates::Refuse}),
    [](const auto& info) { return info.param.name; });

// The row number put before the message must not cost the error its type. Each Assign replaces the
// table with one bad row; the unreadable date throws only because Refuse is passed.
TEST(PurgeOldEntries, ErrorsAreThePlatformErrorTypes) {
    BanTable table;
    table.Assign(std::vector<BanColumn>(7), {Log("a", "1", kFuture, "x")});
    EXPECT_THROW(PurgeOldEntries(table, kNow), EConvertError);
    table.Assign(std::vector<BanColumn>(7), {BanRow("a")});
    EXPECT_THROW(PurgeOldEntries(table, kNow), EStringListError);
    table.Assign(std::vector<BanColumn>(7), {Log("a", "1", "x", "1")});
    EXPECT_THROW(PurgeOldEntries(table, kNow, UnreadableDates::Refuse), UnreadableDateError);
}

}  // namespace
}  // namespace qev

namespace qev {
namespace {

// Enough rows for the bucket sort of the keys.
TEST(PurgeOldEntries, LargeTableKeepsTheLastRowOfEachKey) {
    ScopedZone zone("UTC0");
    std::vector<BanRow> rows;
    for (int i = 0; i < 70000; ++i) rows.push_back(List(std::to_string(i % 1000), kFuture));
    BanTable table;
    table.Assign(std::vector<BanColumn>(2), rows);
    // Each of the 1000 keys has 70 rows, all still running, so 69 of each go as superseded: 69000.
    // The survivors are rows 69000 to 69999, and as 69000 % 1000 is 0, their captions run from 0
    // to 999 in order.
    EXPECT_EQ(PurgeOldEntries(table, kNow), 69000);
    ASSERT_EQ(table.ItemsCount(), 1000);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(table.Item(i).Caption(), std::to_string(i));
}

// Keys are told apart byte by byte: two keys that share their hash, or that
// differ only in the case of a letter, are two players, both still banned.
TEST(PurgeOldEntries, OnlyEqualKeysSupersede) {
    ScopedZone zone("UTC0");
    std::unordered_map<std::uint32_t, std::string> seen;
    std::pair<std::string, std::string> collision;
    // Tries keys in turn until two give the same hash. The map holds the first key met for each
    // hash, so a failed emplace hands back the earlier partner. With evenly spread 32-bit hashes
    // this takes roughly 80,000 keys.
    for (int i = 0; collision.first.empty(); ++i) {
        const std::string key = "7656119" + std::to_string(i);
        const auto [at, added] = seen.emplace(PurgeKeyHash(key), key);
        if (!added) collision = {at->second, key};
    }
    ASSERT_NE(collision.first, collision.second);
    const std::pair<std::string, std::string> pairs[] = {collision, {"abc", "ABC"}, {"Ivan", "iVAN"}};
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(a + " / " + b);
        for (int columns : {2, 7}) {
            BanTable table;
            auto row = [&](const std::string& key) {
                return columns == 2 ? List(key, kFuture) : BanRow("n", {key, kFuture, "60", "", "", ""});
            };
            // If a and b were taken for one key, the third row would supersede b as well, and two
            // rows would go instead of one.
            table.Assign(std::vector<BanColumn>(static_cast<std::size_t>(columns)), {row(a), row(b), row(a)});
            EXPECT_EQ(PurgeOldEntries(table, kNow), 1);  // only the first row, superseded by the third
            ASSERT_EQ(table.ItemsCount(), 2);
        }
    }
}

}  // namespace
}  // namespace qev
