// Cell text for standard output: Windows-1251 bytes decoded to UTF-8, then
// escaped for one TSV field or one JSON string.
#pragma once

#include <string>
#include <string_view>

namespace qev::cli {

// Appends utf8 with backslash, tab, LF, CR and NUL written as \\ \t \n \r \0,
// so that a field never breaks its line or splits at a tab.
void AppendTsvEscaped(std::string& out, std::string_view utf8);

// Appends utf8 as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8);

// A Windows-1251 cell as one escaped TSV field.
void AppendTsvCell(std::string& out, std::string_view cp1251);

}  // namespace qev::cli
