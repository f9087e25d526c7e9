/*
 * Turns an ErrorReason into a sentence in English or Russian. ReasonText takes the template for
 * the reason's code from one table and fills its placeholders: {0}, {1} from args, {e} from the
 * errno value, and {c0}, {c1} by calling ReasonText again on the nested causes in the same
 * language. The table is indexed directly by code, so its order must match the enum, which is
 * checked while compiling. Russian has two additions of its own: words for common errno values and
 * noun forms that agree with a count.
 */
#include "error_reason_text.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "errno_text.h"

namespace qev {
namespace {

// One row of the table. The two templates may place and repeat their placeholders differently, but
// both draw on the same args, causes and errno value of a reason.
struct ReasonWords {
    // Not used for the look-up, which goes by position; it lets InCodeOrder prove that the row
    // stands in the right place.
    Reason code;
    // Neither template may be null: ReasonText builds a string_view from the chosen one without a
    // test.
    const char* english;
    const char* russian;
};

// How a folder that cannot be trusted is made one account's alone, or the
// command run as that account.
#define QEV_FIX_FOLDER_EN \
    "{0} {1}, or run qevban as the account: runuser -u ACCOUNT -- qevban ... (or qevban --as ACCOUNT ...)"
// {0} and {1} are filled with the caller's args exactly as given, so only the words written here
// differ by language. Being a string literal, the macro can stand in the constexpr table like any
// other template.
#define QEV_FIX_FOLDER_RU                                                                                                                    \
    "{0} {1} или запустите qevban от имени учётной записи: runuser -u ACCOUNT -- qevban ... (или qevban " \
    "--as ACCOUNT ...)"

// A new reason needs a row here at the same place as its enumerator in Reason, with both languages
// filled in. A placeholder names an index into the reason's args or causes, so changing a number
// here means changing the code that builds the reason too. {e} is the errno value of the reason
// itself and not of a cause: ArchiveStep with EIO and the cause ReadFailed gives "archive: read
// failed: " and then the words for EIO. A form such as {0:bytes} adds a counted noun and is used
// in the Russian column alone.
constexpr ReasonWords kWords[] = {
    {Reason::System, "{e}", "{e}"},
    {Reason::SystemSaid, "{0}", "{0}"},
    {Reason::AtPath, "{0}: {c0}", "{0}: {c0}"},
    {Reason::IdHoldsNoNumber, "the qev_id holds no number", "в qev_id нет числа"},
    {Reason::RowHasNoBanEnd, "the row has no ban end", "в строке нет конца бана"},
    {Reason::BanEndNamesNoTime, "the ban end names no time", "в конце бана нет времени"},
    {Reason::BanLengthIsNoNumber, "the ban length is no number", "срок бана не число"},
    {Reason::FieldHoldsLineFeed, "the field holds a line feed", "в поле есть перевод строки"},
    {Reason::FieldHoldsEndMarker, "the field holds the field end marker \"_!zb\"",
     "в поле есть метка конца поля \"_!zb\""},
    {Reason::IsFolder, "is a folder, not a file", "это папка, а не файл"},
    {Reason::AFifo, "a FIFO", "канал FIFO"},
    {Reason::ASocket, "a socket", "сокет"},
    {Reason::ADevice, "a device", "устройство"},
    {Reason::NotRegular, "not a regular file ({c0})", "не обычный файл ({c0})"},
    {Reason::NotRegularForStandardStreams, "not a regular file ({c0}); give - to use standard input or output",
     "не обычный файл ({c0}); для стандартного ввода или вывода укажите -"},
    {Reason::NotRegularForStandardOutput, "not a regular file ({c0}); give - to write standard output",
     "не обычный файл ({c0}); для стандартного вывода укажите -"},
    {Reason::LargerThanReadLimit, "is larger than the read limit of {0} bytes", "больше предела чтения в {0:bytes}"},
    {Reason::SizeLargerThanReadLimit, "is {0} bytes, is larger than the read limit of {1} bytes; nothing was read",
     "в нём {0:bytes}, больше предела чтения в {1:bytes}; ничего не прочитано"},
    {Reason::NoStandardInput, "there is none", "его нет"},
    {Reason::ReadFailed, "read failed", "чтение не удалось"},
    {Reason::WriteFailed, "write failed", "запись не удалась"},
    {Reason::SyncFailed, "sync failed", "сброс на диск не удался"},
    {Reason::CannotFindEnd, "cannot find its end", "нельзя найти его конец"},
    {Reason::CannotSyncFolder, "cannot sync its folder: {e}", "нельзя сбросить на диск его папку: {e}"},
    {Reason::CurrentFolder, "the current folder: {e}", "текущая папка: {e}"},
    {Reason::InFolder, "the folder {0}: {c0}", "папка {0}: {c0}"},
    {Reason::LinkCannotBeRead, "the link {0} cannot be read", "ссылку {0} нельзя прочитать"},
    {Reason::ReplacedByLinkWhileOpened, "was replaced by a link while it was opened",
     "заменён ссылкой, пока открывался"},
    {Reason::ReplacedWhileOpened, "was replaced by another program while it was opened",
     "заменён другой программой, пока открывался"},
    {Reason::ReplacedNothingWritten, "was replaced by another program; nothing was written",
     "заменён другой программой; ничего не записано"},
    {Reason::FixFolder, QEV_FIX_FOLDER_EN, QEV_FIX_FOLDER_RU},
    {Reason::AccessListUnreadable, "its access list cannot be read ({e})", "её список доступа не читается ({e})"},
    {Reason::AccessListLetsGroupWrite,
     "its access list lets the group {0} write it, and who is in a group cannot be proven; {c0}",
     "её список доступа даёт писать в неё группе {0}, а кто в группе, доказать нельзя; {c0}"},
    {Reason::AccessListLetsAccountWrite, "its access list lets {0} write it; {c0}",
     "её список доступа даёт писать в неё учётной записи {0}; {c0}"},
    {Reason::GroupMayWrite, "its group {0} may write it, and who is in a group cannot be proven; {c0}",
     "в неё может писать её группа {0}, а кто в группе, доказать нельзя; {c0}"},
    {Reason::EveryAccountMayWrite, "every account may write it; {c0}", "в неё может писать любая учётная запись; {c0}"},
    {Reason::SeveralAccountsMayWrite,
     "more than one account may change names in it ({0} and {1}); there is no single owner to act as; {c0}",
     "имена в ней могут менять несколько учётных записей ({0} и {1}); нет единственного владельца, от имени "
     "которого действовать; {c0}"},
    {Reason::OwnerHasNoPasswdEntry,
     "its owner uid {0} has no passwd entry to take the groups from; give it one, or run qevban as that uid: "
     "setpriv --reuid={0} --regid=GID --clear-groups qevban ...",
     "у её владельца uid {0} нет записи в passwd, откуда взять группы; добавьте её или запустите qevban от этого "
     "uid: setpriv --reuid={0} --regid=GID --clear-groups qevban ..."},
    {Reason::NameOwnerHasNoPasswdEntry,
     "a name in it belongs to uid {0}, which has no passwd entry to take the groups from; give it one, or run "
     "qevban as that uid: setpriv --reuid={0} --regid=GID --clear-groups qevban ...",
     "имя в ней принадлежит uid {0}, у которого нет записи в passwd, откуда взять группы; добавьте её или "
     "запустите qevban от этого uid: setpriv --reuid={0} --regid=GID --clear-groups qevban ..."},
    {Reason::AnotherAccountMayChange, "another account (uid {0}) may change it",
     "её может изменить другая учётная запись (uid {0})"},
    {Reason::NoSuchAccount, "--as {0}: no such account in the passwd database",
     "--as {0}: такой учётной записи нет в базе passwd"},
    {Reason::OnlyRootActsAsAnother, "--as {0}: only root may act as another account",
     "--as {0}: действовать от имени другой учётной записи может только root"},
    {Reason::NoAccountsOnWindows, "--as {0}: Windows has no accounts to act as",
     "--as {0}: в Windows нет учётных записей, от имени которых действовать"},
    {Reason::CannotLock, "cannot lock it: {e}", "нельзя заблокировать: {e}"},
    {Reason::LockedBySaver, "another program is saving it (still locked after {0} s); nothing was changed",
     "его сохраняет другая программа (заблокирован и через {0} с); ничего не изменено"},
    {Reason::OpenElsewhereNoRead, "it is open in another program that lets no one else read it",
     "он открыт в другой программе, которая никому больше не даёт его читать"},
    {Reason::OpenElsewhereNoReplace,
     "it is open in another program that does not let it be replaced; close it there and save again",
     "он открыт в другой программе, которая не даёт его заменить; закройте его там и сохраните снова"},
    {Reason::KeptChanging, "another program kept changing it; nothing was saved",
     "другая программа всё время его меняла; ничего не сохранено"},
    {Reason::KeptAppending, "another program kept appending to it; {0} {1} times, nothing written",
     "другая программа всё время дописывала в него; {0} {1} раз, ничего не записано"},
    {Reason::ChangedWhileWorking, "another program changed it while it was {0}; nothing written",
     "другая программа изменила его, пока он был {0}; ничего не записано"},
    {Reason::ReplacedWhileSaving, "the file was replaced by another program while saving; nothing was saved",
     "файл заменён другой программой во время сохранения; ничего не сохранено"},
    {Reason::ReplacedByLinkWhileSaving, "was replaced by a link while saving; nothing was saved",
     "заменён ссылкой во время сохранения; ничего не сохранено"},
    {Reason::TemporaryReplaced, "the temporary file {0} was replaced by another program; nothing was saved",
     "временный файл {0} заменён другой программой; ничего не сохранено"},
    {Reason::LateLinesNotCarried,
     "{c0} (the new bytes were saved, but lines another program appended to the old file meanwhile could not be "
     "carried over)",
     "{c0} (новые байты сохранены, но строки, которые другая программа тем временем дописала в старый файл, "
     "перенести не удалось)"},
    {Reason::NewFileOwner, "a new file could not be given its owner and group",
     "новому файлу нельзя дать его владельца и группу"},
    {Reason::NewFileAttributes, "a new file could not be given its extended attributes",
     "новому файлу нельзя дать его расширенные атрибуты"},
    {Reason::FolderMayNotBeWritten, "its folder {0} may not be written", "его папку {0} нельзя записать"},
    {Reason::OtherHardLinks, "it has other hard links", "у него есть другие жёсткие ссылки"},
    {Reason::CannotCreateInFolder, "{e} (cannot create a file in the folder {0})",
     "{e} (нельзя создать файл в папке {0})"},
    {Reason::MayNotWriteInPlace, "{e} (the file may not be written, and it must be written in place: {c0})",
     "{e} (файл нельзя записать, а записать его нужно на месте: {c0})"},
    {Reason::InPlaceWithoutBackup,
     "it must be written in place ({c0}), and no backup of its old bytes can be made ({c1}); nothing was written",
     "его нужно записать на месте ({c0}), а копию его старых байтов сделать нельзя ({c1}); ничего не записано"},
    {Reason::WritingBackFailedToo, "{c0}; writing the old bytes back failed too ({e}); they are kept in {0}",
     "{c0}; вернуть старые байты тоже не удалось ({e}); они сохранены в {0}"},
    {Reason::OldBytesKeptIn, "{c0}; its old bytes are kept in {0}", "{c0}; его старые байты сохранены в {0}"},
    {Reason::NoBackupMadeIn, "no backup of it could be made in {0}; nothing was saved",
     "его резервную копию нельзя сделать в {0}; ничего не сохранено"},
    {Reason::NoBackupMadeInBecause, "no backup of it could be made in {0}: {c0}; nothing was saved",
     "его резервную копию нельзя сделать в {0}: {c0}; ничего не сохранено"},
    {Reason::NoStateFolder, "there is no state folder to keep a backup in (set XDG_STATE_HOME)",
     "нет папки состояния для резервной копии (задайте XDG_STATE_HOME)"},
    {Reason::StateFolderNotSafe, "the state folder {0} is not safe: {c0}", "папка состояния {0} небезопасна: {c0}"},
    {Reason::StateFolderFailed, "the state folder {0}: {e}", "папка состояния {0}: {e}"},
    {Reason::StateFolderNotOwn, "the state folder {0} must be this account's own, mode 0700",
     "папка состояния {0} должна принадлежать этой учётной записи, режим 0700"},
    {Reason::CutShortUncheckable, "a save was cut short and its backup {0} cannot be checked against the file: {e}",
     "сохранение было прервано, и его резервную копию {0} нельзя сверить с файлом: {e}"},
    {Reason::CutShortCannotWriteBack, "a save was cut short and its backup {0} cannot be written back: {c0}",
     "сохранение было прервано, и его резервную копию {0} нельзя записать обратно: {c0}"},
    {Reason::CutShortWritingBackFailed,
     "a save was cut short and writing back its backup {0} failed: {e}; both are kept",
     "сохранение было прервано, и записать обратно его резервную копию {0} не удалось: {e}; оба сохранены"},
    {Reason::Archive, "archive: {c0}", "архив: {c0}"},
    {Reason::ArchiveStep, "archive: {c0}: {e}", "архив: {c0}: {e}"},
    {Reason::ArchiveWrongKind, "--archive {0}", "--archive {0}"},
};

// The table is read by code: each entry must sit at its code's place.
constexpr bool InCodeOrder() {
    // Walks the rows that exist, so a swapped, doubled or skipped row is found at the first place
    // where code and index differ.
    for (std::size_t i = 0; i < std::size(kWords); ++i)
        if (static_cast<std::size_t>(kWords[i].code) != i) return false;
    // The loop alone would accept a table that lacks its last rows; comparing the size with Count
    // catches that. Count therefore has to stay the last enumerator and gets no row.
    return std::size(kWords) == static_cast<std::size_t>(Reason::Count);
}
// Fails the build when a reason is added without its row, so the index in ReasonTemplate can be
// used without comparing codes at run time.
static_assert(InCodeOrder(), "every reason has its words, in the order of the codes");

// Our words for the errors a file command meets; the system's for the rest.
const char* RussianSystemWords(int error) {
    // A list searched in order and not a switch: if a platform gives two of these names one
    // number, the first entry wins, where a switch with equal case labels would not compile.
    static const std::pair<int, const char*> known[] = {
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
#ifdef ESTALE
        {ESTALE, "Устаревший дескриптор файла"},
#endif
    };
    for (const auto& [code, words] : known)
        if (code == error) return words;
    // Null tells SystemErrorText to fall back to the words of ErrnoText.
    return nullptr;
}

// A count with its Russian word in the form the count takes ("{0:bytes}":
// "2 байта"); only the Russian templates count so.
std::string Counted(const std::string& count, std::string_view word) {
    // n serves only to choose the noun form; the text shown is count itself, with whatever
    // grouping it came with.
    std::uint64_t n = 0;
    // Characters that are no digits are skipped, so "1 048 576" counts as 1048576.
    for (const char c : count) n = c >= '0' && c <= '9' ? n * 10 + static_cast<std::uint64_t>(c - '0') : n;
    // A word other than "bytes" adds nothing and leaves the bare count, so a new counted noun
    // needs its own line here with its three forms.
    if (word == "bytes") return count + " " + RussianCounted(n, "байт", "байта", "байт");
    return count;
}

// What a placeholder between braces stands for.
std::string Filled(std::string_view name, const ErrorReason& reason, Language language) {
    // This test has to come first: the digit loop below would take the letter e for a number, 'e'
    // - '0' = 53, and look for an argument of that index.
    if (name == "e") return SystemErrorText(reason.system, language);
    // The part before the colon is resolved as a placeholder of its own, then counted: for
    // {0:bytes} with args[0] "2" the inner call gives "2" and Counted makes it "2 байта".
    if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
        return Counted(Filled(name.substr(0, colon), reason, language), name.substr(colon + 1));
    // A leading c selects causes in place of args, and is cut off before the digits are read: "c1"
    // gives index 1 in causes, "1" gives index 1 in args.
    const bool cause = !name.empty() && name[0] == 'c';
    std::size_t index = 0;
    // Characters are taken as digits without a check, which relies on the templates in kWords
    // holding nothing but digits at this point.
    for (const char c : cause ? name.substr(1) : name) index = index * 10 + static_cast<std::size_t>(c - '0');
    // The recursion ends because a reason owns its causes by value and so cannot contain itself. A
    // cause that was not supplied becomes an empty string, leaving the words around it in place.
    if (cause) return index < reason.causes.size() ? ReasonText(reason.causes[index], language) : std::string();
    // An argument is inserted as it stands, in either language. One that is missing leaves a gap
    // in the sentence and does not read beyond the vector.
    return index < reason.args.size() ? reason.args[index] : std::string();
}

}  // namespace

// Picks the noun form Russian uses after a number; the caller puts the number itself in front.
// With the three forms for bytes, 21 takes one, 22 takes few, and 12 and 25 take many.
std::string RussianCounted(std::uint64_t n, const char* one, const char* few, const char* many) {
    const std::uint64_t tens = n % 100, ones = n % 10;
    // 11 to 14 take the many form although they end in 1 to 4, so they must be settled before the
    // last digit is looked at. The test uses the last two digits, so 112 goes here as well, while
    // 102 goes on to few.
    if (tens >= 11 && tens <= 14) return many;
    if (ones == 1) return one;
    if (ones >= 2 && ones <= 4) return few;
    return many;
}

// The result points to a string literal, so it stays valid for the whole run and needs no freeing.
const char* ReasonTemplate(Reason code, Language language) {
    const std::size_t at = static_cast<std::size_t>(code);
    // Covers Count and any value cast from a number outside the enum; ReasonText then returns an
    // empty text.
    if (at >= std::size(kWords)) return "";
    // Any language other than Russian gets the English words.
    return language == Language::Russian ? kWords[at].russian : kWords[at].english;
}

// For a reason AtPath with the argument "a{0}.txt" and the cause IsFolder, the English template
// "{0}: {c0}" becomes "a{0}.txt: is a folder, not a file": the braces inside the path are left
// alone.
std::string ReasonText(const ErrorReason& reason, Language language) {
    const std::string_view words = ReasonTemplate(reason.code, language);
    std::string text;
    // One pass: a value that holds braces (a path may) is never read again.
    for (std::size_t at = 0; at < words.size();) {
        const std::size_t open = words.find('{', at);
        // Without an opening brace close becomes npos too, so the one test below handles both
        // plain text to the end and a brace that is never closed; either way the rest is copied
        // unchanged.
        const std::size_t close = open == std::string_view::npos ? open : words.find('}', open);
        if (close == std::string_view::npos) {
            text.append(words.substr(at));
            break;
        }
        // Copies the plain words before the brace; the substring is empty when the template starts
        // with a placeholder or two of them touch.
        text.append(words.substr(at, open - at));
        text += Filled(words.substr(open + 1, close - open - 1), reason, language);
        // Continues after the closing brace in the template, not in text, which is what keeps
        // filled-in values from being scanned. In "{0}: {c0}" at goes from 0 to 3 and then to 9,
        // the end.
        at = close + 1;
    }
    return text;
}

// Used for {e}, and usable alone for a bare errno value with no reason around it.
std::string SystemErrorText(int error, Language language) {
    if (language == Language::Russian)
        if (const char* words = RussianSystemWords(error)) return words;
    // Reached for any other language and for Russian when the number is not in the list, so a
    // Russian sentence can end in words that ErrnoText supplies.
    return ErrnoText(error);
}

}  // namespace qev
