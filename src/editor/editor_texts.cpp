#include "editor_texts.h"

#include <cstdio>
#include <ctime>

#include "error_text.h"

namespace qev {
namespace {

// "361 d 4 h", "5 h 12 min", "7 min": the two largest units, at least one.
std::string Duration(BanTime seconds) {
    // Integer division drops the rest at every step: 100000 s gives 1666 min, 27 h, 1 d, so "1 d 3
    // h" without the odd 46 minutes. Under a minute the text is "0 min".
    const BanTime minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (days > 0) return std::to_string(days) + " d " + std::to_string(hours % 24) + " h";
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
    return std::to_string(minutes) + " min";
}

// "3 d", "5 h", "7 min": the largest unit only.
std::string Roughly(BanTime seconds) {
    // Rounds down, so 47 h 59 min is still "1 d".
    const BanTime minutes = seconds / 60, hours = minutes / 60, days = hours / 24;
    if (days > 0) return std::to_string(days) + " d";
    if (hours > 0) return std::to_string(hours) + " h";
    return std::to_string(minutes) + " min";
}

// "01 Jun 2030 12:00" in local time, English month names whatever the
// locale a window library set.
std::string LocalMinute(BanTime time) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The C calls below take a pointer to time_t, so BanTime is first copied into one.
    const std::time_t t = time;
    std::tm local{};
#ifdef _WIN32
    // The two platform calls take their arguments in opposite order: result first here, time first
    // in the POSIX one.
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    char text[40];
    // tm_year counts from 1900 and tm_mon from 0, so 130 and 5 print as "Jun 2030".
    const int n = std::snprintf(text, sizeof text, "%02d %s %04d %02d:%02d", local.tm_mday, kMonths[local.tm_mon % 12],
                                local.tm_year + 1900, local.tm_hour, local.tm_min);
    // A negative n is a formatting error and gives an empty string rather than a huge length.
    return std::string(text, static_cast<std::size_t>(n > 0 ? n : 0));
}

}  // namespace

std::string QuestionText(Question question) {
    switch (question) {
        case Question::SaveChanges: return "Сохранить изменения?/Save changes?";
        case Question::ChangedOnDisk:
            return "Файл изменён другой программой: её изменения пропадут. Перезаписать?/"
                   "The file was changed by another program; its changes will be lost. Overwrite?";
        case Question::DeleteOld: return "Вы уверен?\r\nAre you sure?";
        case Question::DropUnreadable:
            return "Строки, которые не читаются, не будут сохранены. Сохранить без них?/"
                   "The lines that can't be read won't be saved. Save without them?";
    }
    return {};
}

QuestionButtons ButtonsOf(Question question) {
    switch (question) {
        case Question::SaveChanges: return QuestionButtons::YesNoCancel;
        case Question::DeleteOld: return QuestionButtons::OkCancel;
        case Question::ChangedOnDisk:
        case Question::DropUnreadable: return QuestionButtons::YesNoDefaultNo;
    }
    // Reached only by a value outside the enumeration; the buttons whose default is No are the
    // ones that lose nothing.
    return QuestionButtons::YesNoDefaultNo;
}

std::string QuestionCaption(Question question) {
    // The save question carries the caption of Delete old's question.
    return question == Question::ChangedOnDisk || question == Question::DropUnreadable ? kApplicationTitle : "Del old";
}

std::string NoticeText(const Notice& notice) {
    switch (notice.kind) {
        case Notice::Kind::CantOpen:
            return "НЕ могу открыть\r\nCant Open" + (notice.error ? "\r\n" + FileErrorText(*notice.error) : "");
        case Notice::Kind::CantSave:
            return "НЕ могу сохранить\r\nCant Save\r\n" +
                   (notice.error ? FileErrorText(*notice.error) : std::string("Файл не открыт/No file is open"));
        case Notice::Kind::NotFound: return "Не найдено\r\nNot Found";
        case Notice::Kind::RowGone:
            return "Строки больше нет, правка не записана\r\nThe row is gone; nothing was written";
        case Notice::Kind::Unreadable: return UnreadableNote(notice.count, notice.bytes);
        case Notice::Kind::BadBanEnd:
            if (notice.length)
                return "Поле \"" + notice.field + "\": срок не число минут\r\nField \"" + notice.field +
                       "\": the length is not a number of minutes";
            return "Поле \"" + notice.field +
                   "\": дата не читается (05 Mar 2030 14:30, 2030-03-05 14:30, 05.03.2030 14:30)\r\nField \"" +
                   notice.field + "\": not a date (05 Mar 2030 14:30, 2030-03-05 14:30, 05.03.2030 14:30)";
        case Notice::Kind::NotInCodePage: return FieldNotInCodePageText(notice.field);
        case Notice::Kind::EarlierSave:
            return "Прошлое сохранение было прервано\r\nAn earlier save was interrupted\r\n" + notice.field;
    }
    return {};
}

std::string AboutText(const std::string& version) {
    return "QEV Ban List Editor " + version +
           " \r\nПравка списков банов QEV (qev_ban.dat, qev_ban.log)/\r\nEdits QEV ban files (qev_ban.dat, "
           "qev_ban.log)";
}

std::string FieldNotInCodePageText(const std::string& field) {
    return "Поле \"" + field + "\": символ не из Windows-1251\r\nField \"" + field +
           "\": a character not in Windows-1251";
}

std::string RemovedNote(int removed, int of) {
    return "удалено/removed " + std::to_string(removed) + " из/of " + std::to_string(of);
}

std::string UnreadableNote(std::uint64_t count, bool bytes) {
    const std::string n = std::to_string(count);
    // The verb follows the noun: "1 строка не читается", "2 строки не читаются".
    const bool one = RussianCounted(count, "one", "few", "many") == "one";
    const std::string russian =
        bytes ? RussianCounted(count, "байт", "байта", "байт") + " в конце" +
                    (one ? " не читается и не будет сохранён" : " не читаются и не будут сохранены")
              : RussianCounted(count, "строка", "строки", "строк") +
                    (one ? " не читается и не будет сохранена" : " не читаются и не будут сохранены");
    const std::string english = bytes ? (count == 1 ? "byte at the end can't" : "bytes at the end can't")
                                      : (count == 1 ? "line can't" : "lines can't");
    return n + " " + russian + "/" + n + " " + english + " be read and won't be saved";
}

std::string FromServerNote(int rows) {
    return "+" + std::to_string(rows) + " от сервера/from the server";
}

std::string WrittenDateNote(const std::string& field, const std::string& written) {
    return field + ": записано как/written as " + written;
}

// The id is the low 32 bits of the number typed: 76561197960265733 is announced as 5.
std::string AccountIdNote(const std::string& typed, std::uint32_t id) {
    return "Steam id " + typed + ": будет сохранён qev_id/will be saved as qev_id " + std::to_string(id);
}

std::string HiddenNote(int hidden) {
    return "скрыто/hidden " + std::to_string(hidden);
}

// The order matters: the two flags are tested before end, so end is used only when neither is set.
std::string BanEndTip(const BanEndFacts& facts, BanTime now) {
    if (facts.noLength) return "истёк: срок 0/ended: length 0";
    if (facts.unreadable) return "дата не читается/date unreadable";
    // Zero or less is no real moment to count from, so the tip leaves out "ago", which would span
    // decades.
    if (facts.end <= 0) return "истёк/ended";
    // An end equal to now is not yet past and falls through to "left 0 min". An end 7200 s ago
    // reads "2 h ago"; one 93600 s ahead reads "1 d 2 h" left.
    if (facts.end < now) return "истёк/ended " + Roughly(now - facts.end) + " ago";
    return "до/until " + LocalMinute(facts.end) + " — осталось/left " + Duration(facts.end - now);
}

}  // namespace qev
