// The window's edge: the exception box text, cells between Windows-1251
// bytes and Unicode, and the save sink over QSaveFile.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "convert_error.h"
#include "platform/cell_text.h"
#include "platform/exception_text.h"
#include "string_list_error.h"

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
    };
    for (const Case& c : cases) EXPECT_EQ(WithFullStop(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Cell texts in messages are Windows-1251 bytes.
    EXPECT_EQ(ExceptionText(EConvertError("\xE0\xE1")), "'аб' is not a valid integer value.");
}

TEST(CellTextTest, EveryByteRoundTripsAndForeignCharactersFail) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const QString text = CellText(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(CellBytes(text), all);
    EXPECT_EQ(CellText("\xC0\xB8"), "Аё");
    EXPECT_FALSE(CellBytes(QStringLiteral("aΩ")).has_value());
    EXPECT_FALSE(CellBytes(QStringLiteral("😀")).has_value());
}

}  // namespace
}  // namespace qev::test
