// Our own counts in Russian take the word's form for the number: 1 строка,
// 2 строки, 5 строк, and so for байт; the English half says line or lines.
#include <gtest/gtest.h>

#include "editor_texts.h"

namespace qev::test {
namespace {

TEST(CountedWordsTest, EachCountTakesItsRussianForm) {
    struct Case {
        std::uint64_t n;
        const char* form;
    };
    // The last digit picks the form, except that 11 to 14 take "many" in every hundred: 21 and 101
    // are "one" but 11 and 111 are not, and 34 is "few" while 12, 14 and 112 are "many". Zero goes
    // with "many".
    for (const Case c : {Case{1, "one"}, Case{21, "one"}, Case{101, "one"}, Case{2, "few"}, Case{4, "few"},
                         Case{34, "few"}, Case{0, "many"}, Case{5, "many"}, Case{11, "many"}, Case{12, "many"},
                         Case{14, "many"}, Case{111, "many"}, Case{112, "many"}, Case{25, "many"}}) {
        EXPECT_EQ(RussianCounted(c.n, "one", "few", "many"), c.form) << c.n;
    }
}

TEST(CountedWordsTest, TheUnreadableNoteSaysItsCountRight) {
    // With false the note counts lines, with true bytes at the end of the file. The verbs must
    // agree as well: singular for 1, plural for 2 and 5 alike.
    EXPECT_EQ(UnreadableNote(1, false),
              "1 строка не читается и не будет сохранена/1 line can't be read and won't be saved");
    EXPECT_EQ(UnreadableNote(2, false),
              "2 строки не читаются и не будут сохранены/2 lines can't be read and won't be saved");
    EXPECT_EQ(UnreadableNote(5, false),
              "5 строк не читаются и не будут сохранены/5 lines can't be read and won't be saved");
    // байт is masculine, so the participle is сохранён here, where строка takes сохранена.
    EXPECT_EQ(UnreadableNote(1, true),
              "1 байт в конце не читается и не будет сохранён/1 byte at the end can't be read and won't be saved");
    EXPECT_EQ(UnreadableNote(3, true),
              "3 байта в конце не читаются и не будут сохранены/3 bytes at the end can't be read and won't be saved");
    // The "many" form of байт looks like its "one" form, so only the plural verbs tell 7 from 1 in
    // the Russian half.
    EXPECT_EQ(UnreadableNote(7, true),
              "7 байт в конце не читаются и не будут сохранены/7 bytes at the end can't be read and won't be saved");
}

}  // namespace
}  // namespace qev::test
