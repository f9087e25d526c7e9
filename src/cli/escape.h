// Every text qevban shows, escaped by one rule: a TSV field, a JSON string
// or one line of an error message, from UTF-8 text (the store's columns,
// paths, a server's words) or from a file's Windows-1251 cells, which are
// decoded to Unicode first. Nothing that reaches a terminal or a log can
// drive it or break its line:
// - the C0 controls U+0000-U+001F, DEL and the C1 controls U+0080-U+009F
//   (U+009B is CSI, U+009D OSC to a terminal) are escaped: \t \n \r \0, the
//   rest as \xhh, hh the character's two lowercase hex digits;
// - a byte that is no part of valid UTF-8 (a cut, overlong or stray
//   sequence, a surrogate) is escaped as \xhh of the byte, each on its own;
// - everything else goes out as it is.
// So \x00-\x7f and \xa0-\xff each tell one thing; \x80-\x9f is the C1
// control or, in text that is no valid UTF-8, that byte.
#pragma once

#include <string>
#include <string_view>

namespace qev::cli {

// Appends text escaped for one line of an error message. Backslash stays as
// it is (error messages hold Windows paths).
void AppendControlEscaped(std::string& out, std::string_view text);

// The same with backslash written as \\ as well, so that a field can be read
// back without doubt.
void AppendTsvEscaped(std::string& out, std::string_view utf8);

// Appends utf8 as a JSON string literal, quotes included, that is always
// valid JSON: the controls as \b \f \n \r \t or \u00hh (a C1 control too),
// quote and backslash as \" and \\, and a byte that is no valid UTF-8 as the
// four characters \xhh (written "\\xhh"), which JSON's Unicode cannot hold
// as a byte.
void AppendJsonString(std::string& out, std::string_view utf8);

// A Windows-1251 cell as one escaped TSV field. A byte that decodes to a C1
// control (only 0x98, undefined in the code page) is written as \x98.
void AppendTsvCell(std::string& out, std::string_view cp1251);

}  // namespace qev::cli
