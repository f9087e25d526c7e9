#include "ban_end_text.h"

#include <regex>

#include "ban_file_layout.h"
#include "ban_time.h"
#include "convert_error.h"
#include "str_to_int.h"

namespace qev {
namespace {

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The written text of a local date and time, or nothing when there is no
// such day or time.
std::optional<std::string> FromParts(int year, int month, int day, int hour, int minute, int second) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // February gets its 29th day in leap years only: 29 February passes for 2000 but not for 1900.
    if (day > kDays[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0)) return std::nullopt;
    // Seconds are checked above but not carried over: 2024-03-05 10:07:30 gives "5 Mar 2024 10:7".
    const std::string text = std::to_string(day) + " " + kMonths[month - 1] + " " + std::to_string(year) + " " +
                             std::to_string(hour) + ":" + std::to_string(minute);
    const BanTime time = ParseBanTime(text);
    if (time <= 0) return std::nullopt;
    return BanTimeToText(time);
}

// A group left out counts as 0, so a date without a time means midnight. The patterns allow at
// most four digits, which keeps std::stoi in range.
int Number(const std::ssub_match& match) {
    return match.matched ? std::stoi(match.str()) : 0;
}

// The month of a month word, 1 .. 12 in any case; 0 for any other word.
int MonthOf(const std::string& word) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string lower = word;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int m = 0; m < 12; ++m)
        if (lower == kMonths[m]) return m + 1;
    return 0;
}

// No date is longer: a longer text is refused before a pattern reads it.
constexpr std::size_t kLongestDate = 64;

}  // namespace

BanEndCells BanEndCellsOf(int columns) {
    if (columns == layout::kBanListColumns) return {1, -1};
    if (columns == layout::kBanLogColumns) return {2, 3};
    return {};
}

std::optional<std::string> WrittenBanEnd(std::string_view typed) {
    if (typed.size() > kLongestDate) return std::nullopt;
    if (ParseBanTime(typed) == 0) return BanTimeToText(0);  // "unbaned", in any case
    // The ban time text's own shape, with one of the twelve month words;
    // whatever the reader would take for January ("Mya", "March") is refused.
    static const std::regex kWritten(
        R"(\s*(\d{1,2})[ \t]+([A-Za-z]+)[ \t]+(\d{4})(?:[ \t]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*)");
    static const std::regex kIso(R"(\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*)");
    static const std::regex kDotted(R"(\s*(\d{1,2})\.(\d{1,2})\.(\d{4})(?: (\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*)");
    const std::string text(typed);
    std::smatch m;
    if (std::regex_match(text, m, kWritten))
        return FromParts(Number(m[3]), MonthOf(m[2].str()), Number(m[1]), Number(m[4]), Number(m[5]), Number(m[6]));
    if (std::regex_match(text, m, kIso))
        return FromParts(Number(m[1]), Number(m[2]), Number(m[3]), Number(m[4]), Number(m[5]), Number(m[6]));
    if (std::regex_match(text, m, kDotted))
        return FromParts(Number(m[3]), Number(m[2]), Number(m[1]), Number(m[4]), Number(m[5]), Number(m[6]));
    return std::nullopt;
}

bool BanLengthReadable(std::string_view text) {
    try {
        StrToInt(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

std::optional<BanFileError> CheckBanEnds(const BanTable& table) {
    const BanEndCells cells = BanEndCellsOf(table.ColumnsCount());
    // Any other column count has no end cells, so such a table passes unchecked.
    if (cells.date < 0) return std::nullopt;
    const LocalZoneScope zone;  // one zone for every row
    CellRoom room;
    for (int i = 0; i < table.ItemsCount(); ++i) {
        const BanRow& row = table.Item(i);
        // A record read from a ban list holds its end as a number already.
        if (row.KeptValue() && row.HoldsReaderTexts()) continue;
        if (cells.date < row.CellCount() && ParseBanTime(row.Cell(cells.date, room)) == -1)
            return BanFileError::RefusedRowError(i + 1, cells.date + 1, Reason::BanEndNamesNoTime);
        // The error counts rows and cells from 1: a bad length in the first row of a ban log is
        // row 1, cell 4.
        if (cells.length >= 0 && cells.length < row.CellCount() && !BanLengthReadable(row.Cell(cells.length, room)))
            return BanFileError::RefusedRowError(i + 1, cells.length + 1, Reason::BanLengthIsNoNumber);
    }
    return std::nullopt;
}

}  // namespace qev
