// The windows' file error text: the error's line in Russian, then in
// English as qevban prints it.
#include <gtest/gtest.h>

#include "error_text.h"

namespace qev::test {
namespace {

// Checks the two-line error text by cutting it at the first CR LF: the part before must equal the
// Russian wording in the table, the part after the error's own Message(). The cases cover errors
// placed by row and column, errors with a path, and one with neither.
TEST(FileErrorTextTest, SaysPathRowColumnAndReasonInRussianThenAsQevbanDoes) {
    struct Case {
        BanFileError error;
        const char* russian;
    };
    const Case cases[] = {
        {BanFileError::RefusedRowError(2, 3, Reason::FieldHoldsLineFeed),
         "строка 2, столбец 3: в поле есть перевод строки"},
        {BanFileError::RefusedRowError(4, 2, Reason::RowHasNoBanEnd), "строка 4, столбец 2: в строке нет конца бана"},
        {BanFileError::Failed(BanFileError::Kind::CannotOpen, "qev_ban.log", Because(Reason::LockedBySaver, {"2"})),
         "qev_ban.log: его сохраняет другая программа (заблокирован и через 2 с); ничего не изменено"},
        {BanFileError::Failed(BanFileError::Kind::CannotOpen, "qev_ban.log", SystemError(ENOENT)),
         "qev_ban.log: Нет такого файла или папки"},
        {BanFileError::WriteFailed(), "запись не удалась"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.Message());
        const std::string text = FileErrorText(c.error);
        const std::size_t cut = text.find("\r\n");
        // This must stop the test: npos plus 2 wraps round to 1, so the comparison below would run
        // on a meaningless piece of the text.
        ASSERT_NE(cut, std::string::npos);
        EXPECT_EQ(text.substr(0, cut), c.russian);
        EXPECT_EQ(text.substr(cut + 2), c.error.Message());
    }
}

}  // namespace
}  // namespace qev::test
