// The exception box's text: the error's message in UTF-8 with the full stop
// rule.
#include <gtest/gtest.h>

#include "convert_error.h"
#include "exception_text.h"

namespace qev::test {
namespace {

TEST(ExceptionTextTest, FullStopOnlyAfterCharactersSortingAfterIt) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"List index out of bounds (3)", "List index out of bounds (3)"},  // ')' sorts before '.'
        {"is not a valid integer value", "is not a valid integer value."},
        {"row 7", "row 7."},
        {"done.", "done."},
        {"why?", "why?."},
        {"a-", "a-"},  // '-' sorts before '.'
        {"a,", "a,"},
        {"", ""},
        {"end/", "end/."},
        {"строка", "строка."},  // every letter past U+007F sorts after it
    };
    for (const Case& c : cases) EXPECT_EQ(WithFullStop(c.in), c.out) << c.in;
    // Cell texts in messages are Windows-1251 bytes.
    EXPECT_EQ(ExceptionText(EConvertError("\xE0\xE1")), "'аб' is not a valid integer value.");
}

}  // namespace
}  // namespace qev::test
