// Console text is written in pieces; a piece must never end inside a UTF-8
// sequence, or the console shows two replacement characters for one letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows_console.h"

namespace qev::cli::test {
namespace {

// Each text cut after every byte: the whole part ends where the last
// sequence that is complete ends.
TEST(WholeUtf8Length, StopsBeforeACutSequence) {
    struct Case {
        std::string text;
        std::vector<std::size_t> wholeAfter;  // for each cut 1..size
    };
    const Case cases[] = {
        {"ab", {1, 2}},
        {"Имя", {0, 2, 2, 4, 4, 6}},             // two-byte letters
        {"a\xE2\x82\xAC", {1, 1, 1, 4}},         // the euro sign, three bytes
        {"\xF0\x9F\x98\x80!", {0, 0, 0, 4, 5}},  // four bytes, then ASCII
        {"\xFF\xC0\x80", {1, 2, 3}},             // no sequence starts: nothing waits
        {"\x80\x80\x80\x80", {1, 2, 3, 4}},      // stray continuation bytes
    };
    for (const Case& c : cases) {
        for (std::size_t cut = 1; cut <= c.text.size(); ++cut) {
            SCOPED_TRACE(c.text + " cut after " + std::to_string(cut));
            EXPECT_EQ(WholeUtf8Length(std::string_view(c.text).substr(0, cut)), c.wholeAfter[cut - 1]);
        }
    }
}

}  // namespace
}  // namespace qev::cli::test
