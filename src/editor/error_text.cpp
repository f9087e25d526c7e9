#include "error_text.h"

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "errno_text.h"

namespace qev {
namespace {

struct Words {
    std::string english, russian;
};

// The system's words for the errors a file command meets, as the standard
// library's generic category spells them.
const std::vector<Words>& SystemWords() {
    static const std::vector<Words> words = [] {
        const std::pair<int, const char*> known[] = {
            {ENOENT, "Нет такого файла или папки"},
            {EACCES, "Доступ запрещён"},
            {EPERM, "Операция не разрешена"},
            {EISDIR, "Это папка"},
            {ENOTDIR, "Не папка"},
            {ENOSPC, "Нет места на диске"},
#ifdef EDQUOT  // not in the Windows runtime
            {EDQUOT, "Превышена дисковая квота"},
#endif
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
        for (const auto& [code, russian] : known) list.push_back({ErrnoText(code), russian});
        return list;
    }();
    return words;
}

// The program's own words, longest first where one holds another.
const std::vector<Words>& OwnWords() {
    static const std::vector<Words> words = {
        {"the qev_id holds no number", "в qev_id нет числа"},
        {"the row has no ban end", "в строке нет конца бана"},
        {"the ban end names no time", "в конце бана нет времени"},
        {"the ban length is no number", "срок бана не число"},
        {"the field holds a line feed", "в поле есть перевод строки"},
        {"the field holds the field end marker", "в поле есть метка конца поля"},
        {"is a folder, not a file", "это папка, а не файл"},
        {"not a regular file (a device)", "не обычный файл (устройство)"},
        {"not a regular file", "не обычный файл"},
        {"write failed", "запись не удалась"},
        {"neither the file nor its folder", "ни файл, ни его папку"},
        {"may be written", "нельзя записать"},
        {"cannot create a file in the folder", "нельзя создать файл в папке"},
        {"while keeping a copy of the old bytes", "при сохранении копии старых байтов"},
        {"writing the old bytes back failed too", "вернуть старые байты тоже не удалось"},
        {"the file was replaced by another program while saving", "файл заменён другой программой во время сохранения"},
        {"was replaced by another program", "заменён другой программой"},
        {"nothing was saved", "ничего не сохранено"},
        {"the temporary file", "временный файл"},
        {"the folder", "папка"},
    };
    return words;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string RussianReason(const std::string& reason) {
    std::string text = reason;
    for (const auto* list : {&OwnWords(), &SystemWords()})
        for (const Words& w : *list) ReplaceAll(text, w.english, w.russian);
    return text;
}

std::string NativePath(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

}  // namespace

std::string FileErrorText(const BanFileError& error) {
    const std::string path = error.path.empty() ? std::string() : NativePath(error.path) + ": ";
    std::string russian = path, english = path;
    if (error.kind == BanFileError::Kind::RefusedRow) {
        russian += "строка " + std::to_string(error.row) + ", столбец " + std::to_string(error.column) + ": ";
        english += "row " + std::to_string(error.row) + ", column " + std::to_string(error.column) + ": ";
    }
    russian += RussianReason(error.reason);
    english += error.reason;
    return russian + "\r\n" + english;
}

}  // namespace qev
