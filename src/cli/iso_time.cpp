/*
 * Turns seconds since 1970 UTC into ISO 8601 text and back by integer arithmetic on day numbers,
 * with no use of the local zone. Writing splits the moment into a day and a second of that day.
 * Reading moves one position through the text by small helpers that advance it only on success,
 * then checks the ranges and that nothing is left over, and only then computes the moment.
 */
#include "iso_time.h"

#include <cstdint>

#include "civil_time.h"

namespace qev::cli {
namespace {

// Years of more digits than this are no ban time; they would only overflow.
constexpr std::size_t kMostYearDigits = 6;

// Pads with zeros up to width but never cuts a longer number. The value must not be negative,
// since its minus sign would count as a digit.
void PutDigits(std::string& out, std::int64_t value, int width) {
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<std::size_t>(width))
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly count digits at pos.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, std::int64_t& value) {
    // pos must not be past the end, or this unsigned subtraction would wrap to a huge size.
    if (text.size() - pos < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (!IsDigit(c)) return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

// A mismatch leaves pos where it was, so a caller can try another character at the same place, as
// with "T" and "t".
bool ReadChar(std::string_view text, std::size_t& pos, char wanted) {
    if (pos >= text.size() || text[pos] != wanted) return false;
    ++pos;
    return true;
}

// The distance between the firsts of two months, so leap years need no rule here: February 2028
// gives 29. The month must already be known to be 1 to 12.
int DaysInMonth(std::int64_t year, int month) {
    const std::int64_t first = DaysFromCivil(year, month, 1);
    const std::int64_t next = month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, month + 1, 1);
    return static_cast<int>(next - first);
}

}  // namespace

std::string FormatIsoUtc(BanTime seconds) {
    // Rounds down, not toward zero, so that the second of the day is never negative: -1 is day -1,
    // second 86399, or 1969-12-31T23:59:59Z.
    const std::int64_t day = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t secondOfDay = seconds - day * kSecondsPerDay;
    const CivilDate date = CivilFromDays(day);
    std::string text;
    if (date.year < 0 || date.year > 9999) text += date.year < 0 ? '-' : '+';
    // The sign is already written, so the year goes in without it.
    PutDigits(text, date.year < 0 ? -date.year : date.year, 4);
    text += '-';
    PutDigits(text, date.month, 2);
    text += '-';
    PutDigits(text, date.day, 2);
    text += 'T';
    PutDigits(text, secondOfDay / 3600, 2);
    text += ':';
    PutDigits(text, secondOfDay / 60 % 60, 2);
    text += ':';
    PutDigits(text, secondOfDay % 60, 2);
    text += 'Z';
    return text;
}

bool LooksLikeIsoDate(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t digits = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    // Looks at the year alone: "2021-99" passes and is left for ParseIsoTime to refuse, while "05
    // Mar 2021 14:30" fails for having two digits and no dash after them.
    return pos - digits >= 4 && pos < text.size() && text[pos] == '-';
}

std::optional<BanTime> ParseIsoTime(std::string_view text) {
    std::size_t pos = 0;
    // A signed year may have more than four digits; a plain one has four.
    bool negativeYear = false;
    std::size_t yearDigits = 4;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negativeYear = text[0] == '-';
        pos = 1;
        yearDigits = 0;
        while (pos + yearDigits < text.size() && IsDigit(text[pos + yearDigits])) ++yearDigits;
        // The upper limit also keeps the digit sum in ReadDigits far from overflow.
        if (yearDigits < 4 || yearDigits > kMostYearDigits) return std::nullopt;
    }
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, pos, yearDigits, year) || !ReadChar(text, pos, '-') || !ReadDigits(text, pos, 2, month) ||
        !ReadChar(text, pos, '-') || !ReadDigits(text, pos, 2, day))
        return std::nullopt;
    if (!ReadChar(text, pos, 'T') && !ReadChar(text, pos, 't')) return std::nullopt;
    if (!ReadDigits(text, pos, 2, hour) || !ReadChar(text, pos, ':') || !ReadDigits(text, pos, 2, minute))
        return std::nullopt;
    // Seconds may be left out and are then 0, but a colon commits the text to two more digits.
    if (ReadChar(text, pos, ':') && !ReadDigits(text, pos, 2, second)) return std::nullopt;
    std::int64_t offset = 0;
    if (!ReadChar(text, pos, 'Z') && !ReadChar(text, pos, 'z')) {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
        const bool behind = text[pos] == '-';
        ++pos;
        std::int64_t offsetHours = 0, offsetMinutes = 0;
        if (!ReadDigits(text, pos, 2, offsetHours) || !ReadChar(text, pos, ':') ||
            !ReadDigits(text, pos, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // An offset ahead of UTC is positive and is subtracted at the end: 12:00+05:30 has 19800
        // and names 06:30 UTC.
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (behind ? -1 : 1);
    }
    if (pos != text.size()) return std::nullopt;
    if (negativeYear) year = -year;
    // The month is tested first because DaysInMonth relies on it. The year has its sign by now, so
    // the leap day is judged for the right year. A leap second (60) and hour 24 are refused.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, static_cast<int>(month)) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t days = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
    // The clock reading minus its offset is the moment in UTC.
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second - offset;
}

}  // namespace qev::cli
