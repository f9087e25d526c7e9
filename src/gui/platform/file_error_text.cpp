/*
 * Builds the message for a failed file command in two languages, Russian on the first line and
 * English on the second. The reason arrives in English; its Russian form comes from replacing
 * known phrases inside it, first the program's own and then the system's. Both phrase lists are
 * built at their first use and kept until the program ends.
 */
#include "file_error_text.h"

#include <QDir>
#include <cerrno>
#include <utility>
#include <vector>

#include "errno_text.h"

namespace qev {
namespace {

struct Words {
    QString english, russian;
};

// The system's words for the errors a file command meets, as the standard
// library's generic category spells them.
const std::vector<Words>& SystemWords() {
    // The initializer runs once, at the first call, and later calls return the same list.
    static const std::vector<Words> words = [] {
        const std::pair<int, const char*> known[] = {
            {ENOENT, "Нет такого файла или папки"},
            {EACCES, "Доступ запрещён"},
            {EPERM, "Операция не разрешена"},
            {EISDIR, "Это папка"},
            {ENOTDIR, "Не папка"},
            {ENOSPC, "Нет места на диске"},
            {EDQUOT, "Превышена дисковая квота"},
            {EROFS, "Файловая система только для чтения"},
            {EIO, "Ошибка ввода-вывода"},
            {EEXIST, "Файл уже существует"},
            {ELOOP, "Слишком много уровней символических ссылок"},
            {ENAMETOOLONG, "Слишком длинное имя файла"},
            {EMFILE, "Слишком много открытых файлов"},
            {ENFILE, "Слишком много открытых файлов в системе"},
            {EBUSY, "Устройство или ресурс занят"},
            {ETXTBSY, "Текстовый файл занят"},
            {EFBIG, "Файл слишком велик"},
            {EXDEV, "Ссылка между устройствами"},
            {EINVAL, "Недопустимый аргумент"},
            {ENOMEM, "Недостаточно памяти"},
            {EAGAIN, "Ресурс временно недоступен"},
            {EINTR, "Прерванный системный вызов"},
        };
        std::vector<Words> list;
        // The English side is asked of ErrnoText rather than typed here, so a phrase is found only
        // where the reason spells the error just as ErrnoText does.
        for (const auto& [code, russian] : known)
            list.push_back({QString::fromStdString(ErrnoText(code)), QString::fromUtf8(russian)});
        return list;
    }();
    return words;
}

// The program's own words, longest first where one holds another.
const std::vector<Words>& OwnWords() {
    // Order matters here: with "not a regular file" ahead of the entry for a device, the shorter
    // phrase would be replaced first and " (a device)" would stay English. For the same reason
    // "the folder" stands after "cannot create a file in the folder". Some entries are halves of
    // one sentence: "may be written" carries the negation in its Russian form, because it follows
    // "neither the file nor its folder". A new phrase must go above any entry it contains.
    static const std::vector<Words> words = {
        {QStringLiteral("the qev_id holds no number"), QStringLiteral("в qev_id нет числа")},
        {QStringLiteral("the row has no ban end"), QStringLiteral("в строке нет конца бана")},
        {QStringLiteral("the field holds a line feed"), QStringLiteral("в поле есть перевод строки")},
        {QStringLiteral("the field holds the field end marker"), QStringLiteral("в поле есть метка конца поля")},
        {QStringLiteral("is a folder, not a file"), QStringLiteral("это папка, а не файл")},
        {QStringLiteral("not a regular file (a device)"), QStringLiteral("не обычный файл (устройство)")},
        {QStringLiteral("not a regular file"), QStringLiteral("не обычный файл")},
        {QStringLiteral("write failed"), QStringLiteral("запись не удалась")},
        {QStringLiteral("neither the file nor its folder"), QStringLiteral("ни файл, ни его папку")},
        {QStringLiteral("may be written"), QStringLiteral("нельзя записать")},
        {QStringLiteral("cannot create a file in the folder"), QStringLiteral("нельзя создать файл в папке")},
        {QStringLiteral("while keeping a copy of the old bytes"), QStringLiteral("при сохранении копии старых байтов")},
        {QStringLiteral("writing the old bytes back failed too"),
         QStringLiteral("вернуть старые байты тоже не удалось")},
        {QStringLiteral("the file was replaced by another program while saving"),
         QStringLiteral("файл заменён другой программой во время сохранения")},
        {QStringLiteral("was replaced by another program"), QStringLiteral("заменён другой программой")},
        {QStringLiteral("nothing was saved"), QStringLiteral("ничего не сохранено")},
        {QStringLiteral("the temporary file"), QStringLiteral("временный файл")},
        {QStringLiteral("the folder"), QStringLiteral("папка")},
    };
    return words;
}

}  // namespace

// Replaces every occurrence of each known phrase, minding case, and leaves the rest as it is. So
// "write failed: x" becomes "запись не удалась: x", and a reason with no known phrase comes back
// in English.
QString RussianReason(const std::string& reason) {
    QString text = QString::fromStdString(reason);
    for (const auto* list : {&OwnWords(), &SystemWords()})
        for (const Words& w : *list) text.replace(w.english, w.russian);
    return text;
}

QString FileErrorText(const BanFileError& error) {
    // Without a path the message starts at once with the row or the reason. The path is joined on
    // outside RussianReason, so a folder name that happens to hold a known phrase is not
    // translated.
    const QString path = error.path.empty()
                             ? QString()
                             : QDir::toNativeSeparators(QString::fromStdString(error.path)) + QStringLiteral(": ");
    QString russian = path, english = path;
    // Only a refused row has a place in the table to name. For row 3, column 2 and the reason "the
    // row has no ban end", the English line reads "row 3, column 2: the row has no ban end" after
    // the path.
    if (error.kind == BanFileError::Kind::RefusedRow) {
        russian += QStringLiteral("строка %1, столбец %2: ").arg(error.row).arg(error.column);
        english += QStringLiteral("row %1, column %2: ").arg(error.row).arg(error.column);
    }
    russian += RussianReason(error.reason);
    english += QString::fromStdString(error.reason);
    return russian + QStringLiteral("\r\n") + english;
}

}  // namespace qev
