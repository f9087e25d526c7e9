// Cell text for standard output: Windows-1251 bytes decoded to UTF-8, then
// escaped for one TSV field or one JSON string; and any text for one line of
// an error message.
#pragma once

#include <string>
#include <string_view>

namespace qev::cli {

// Appends text with its control bytes escaped so that it stays on one line
// and shows nothing to the terminal: tab, LF, CR and NUL as \t \n \r \0, every
// other byte 0x01-0x1F and DEL as \xHH (two lowercase hex digits). Backslash
// stays as it is (error messages hold Windows paths).
void AppendControlEscaped(std::string& out, std::string_view text);

// The same with backslash written as \\ as well, so that a field can be read
// back without doubt.
void AppendTsvEscaped(std::string& out, std::string_view utf8);

// Appends utf8 as a JSON string literal, quotes included; control bytes, DEL
// and the C1 controls U+0080-U+009F as \uXXXX where JSON has no shorter
// escape.
void AppendJsonString(std::string& out, std::string_view utf8);

// A Windows-1251 cell as one escaped TSV field. A byte that decodes to a C1
// control (only 0x98, undefined in the code page) is written as \x98.
void AppendTsvCell(std::string& out, std::string_view cp1251);

}  // namespace qev::cli
