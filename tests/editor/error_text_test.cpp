// The windows' file error text: the error's line in Russian, then in
// English as qevban prints it.
#include <gtest/gtest.h>

#include "error_text.h"

namespace qev::test {
namespace {

TEST(FileErrorTextTest, EveryReasonOfTheWritersAndTheSaveReadsInRussian) {
    struct Case {
        BanFileError error;
        const char* russian;
    };
    const auto write = [](std::string reason) {
        BanFileError e;
        e.kind = BanFileError::Kind::CannotWrite;
        e.reason = std::move(reason);
        return e;
    };
    const Case cases[] = {
        {BanFileError::RefusedRowError(2, 3, "the field holds a line feed"),
         "строка 2, столбец 3: в поле есть перевод строки"},
        {BanFileError::RefusedRowError(1, 2, "the field holds the field end marker \"_!zb\""),
         "строка 1, столбец 2: в поле есть метка конца поля \"_!zb\""},
        {BanFileError::RefusedRowError(4, 2, "the row has no ban end"), "строка 4, столбец 2: в строке нет конца бана"},
        {BanFileError::RefusedRowError(2, 3, "the ban end names no time"),
         "строка 2, столбец 3: в конце бана нет времени"},
        {BanFileError::RefusedRowError(2, 4, "the ban length is no number"), "строка 2, столбец 4: срок бана не число"},
        {write("Permission denied (neither the file nor its folder /srv may be written)"),
         "Доступ запрещён (ни файл, ни его папку /srv нельзя записать)"},
        {write("Permission denied (cannot create a file in the folder /srv)"),
         "Доступ запрещён (нельзя создать файл в папке /srv)"},
        {write("No space left on device; writing the old bytes back failed too: Input/output error"),
         "Нет места на диске; вернуть старые байты тоже не удалось: Ошибка ввода-вывода"},
        {write("the file was replaced by another program while saving; nothing was saved"),
         "файл заменён другой программой во время сохранения; ничего не сохранено"},
        {write("is a folder, not a file"), "это папка, а не файл"},
        {BanFileError::WriteFailed(), "запись не удалась"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.reason);
        const std::string text = FileErrorText(c.error);
        const std::size_t cut = text.find("\r\n");
        ASSERT_NE(cut, std::string::npos);
        EXPECT_EQ(text.substr(0, cut), c.russian);
        EXPECT_EQ(text.substr(cut + 2), c.error.Message());
    }
}

}  // namespace
}  // namespace qev::test
