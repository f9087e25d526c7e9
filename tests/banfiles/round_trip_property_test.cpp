// Random ban log tables whose fields avoid LF and "_!zb" save and read back
// to the same cells (short rows padded to seven), and a second save gives
// the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ban_log_file.h"
#include "cp1251.h"

namespace qev {
namespace {

std::string RandomField(std::mt19937& random) {
    static const std::string pieces[] = {"a",         " ",         "\r",   "\x1A", std::string(1, '\0'),
                                         Cp1251("Ж"), Cp1251("ё"), "_!za", "_!z",  "_!",
                                         "_",         "z",         "b",    "\t"};
    std::string field;
    // About one field in twenty is long, with 3000 pieces; the others have 0 to 7, so empty fields
    // occur too.
    const std::size_t count = random() % 20 == 0 ? 3000 : random() % 8;
    // Pieces can join into the end marker, as "_!z" and "b" do. The loop below removes its first
    // character until none is left, because one removal can form another: "__!zb" becomes "_!zb"
    // and then "!zb".
    for (std::size_t i = 0; i < count; ++i) field += pieces[random() % std::size(pieces)];
    while (field.find("_!zb") != std::string::npos) field.erase(field.find("_!zb"), 1);
    return field;
}

BanRows Reread(const std::string& bytes) {
    BanLogParser parser;
    parser.Feed(bytes);
    return parser.Finish();
}

TEST(BanLogRoundTripProperty, RandomTablesReadBackPadded) {
    // A fixed seed gives the same tables every time, so the run number in a message is enough to
    // find a failure again.
    std::mt19937 random(21);
    for (int run = 0; run < 300; ++run) {
        std::vector<BanRow> rows(random() % 5);
        for (BanRow& row : rows) {
            row.SetCaption(RandomField(random));
            // From 0 to 12 sub-items, so rows shorter and longer than the seven fields both occur.
            for (int j = static_cast<int>(random() % 13); j > 0; --j) row.SubItemsAdd(RandomField(random));
        }
        BanTable table;
        table.Assign(BanLogColumns(), rows);
        StringSink first;
        ASSERT_FALSE(SaveBanLog(table, first)) << "run " << run;

        BanTable again;
        again.Assign(BanLogColumns(), Reread(first.text));
        ASSERT_EQ(again.ItemsCount(), table.ItemsCount()) << "run " << run;
        for (int i = 0; i < table.ItemsCount(); ++i) {
            BanRow padded = table.Item(i);
            while (padded.SubItemsCount() < 6) padded.SubItemsAdd("");
            ASSERT_EQ(again.Item(i), padded) << "run " << run << " row " << i;
        }
        StringSink second;
        // This table holds the padded rows, so equal bytes also show that the first save wrote the
        // missing fields of short rows as empty ones.
        ASSERT_FALSE(SaveBanLog(again, second));
        ASSERT_EQ(second.text, first.text) << "run " << run;
    }
}

}  // namespace
}  // namespace qev
