// CSV as RFC 4180 has it: fields separated by commas, records ended by CR LF,
// a field that holds a comma, a quote, CR or LF enclosed in quotes with its
// quotes doubled. A spreadsheet in a locale whose decimal mark is the comma
// separates fields by ";" instead, and a tab-separated table is read alike:
// the separator is a parameter. A field that a spreadsheet would run as a formula is
// written with an apostrophe before it, which a spreadsheet shows as text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::cli {

using CsvRecord = std::vector<std::string>;

// Appends one record and its CR LF, fields separated by delimiter (a field
// that holds the delimiter is quoted). A record of one empty field is
// written as "" so that it does not read back as a blank line.
void AppendCsvRecord(std::string& out, const CsvRecord& fields, char delimiter = ',');

// A field starting a formula: any number of apostrophes, then one of
// = + - @ TAB CR. EscapeFormulaStart writes one more apostrophe before such a
// field; UnescapeFormulaStart takes one away from a field that starts with
// at least one. Other fields stay as they are, so the two undo each other:
// "=x" <-> "'=x", "'=x" <-> "''=x", "'abc" stays "'abc" both ways.
void EscapeFormulaStart(std::string& field);
void UnescapeFormulaStart(std::string& field);

struct CsvError {
    std::size_t record = 0;  // from 1
    std::size_t field = 0;   // from 1
    std::string reason;
};

struct CsvTable {
    std::vector<CsvRecord> records;
    std::optional<CsvError> error;  // set when the text is not valid CSV
};

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Reads records ended by CR LF or LF (the last one may have no line end),
// fields separated by delimiter; at most maxRecords records. A leading UTF-8
// byte order mark and blank lines are skipped. Inside quotes every byte is
// field data; a lone CR outside quotes is field data too. A quote inside an
// unquoted field is taken as it stands.
CsvTable ParseCsv(std::string_view text, char delimiter = ',', std::size_t maxRecords = SIZE_MAX);

// The delimiter of a table whose header record should have one of the
// field counts: the first of "," ";" and tab with which the header has such
// a count; "," when none gives one.
char DetectCsvDelimiter(std::string_view text, std::initializer_list<std::size_t> headerFields);

}  // namespace qev::cli
