// The window's edge between the table's texts and Windows' UTF-16: cells
// and captions are Windows-1251 bytes (one UTF-16 unit per byte), the
// program's own texts UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev {

std::wstring CellText(std::string_view bytes);
// Nothing when the text holds a character without a Windows-1251 byte (a
// surrogate half never has one).
std::optional<std::string> CellBytes(std::wstring_view text);

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view text);

}  // namespace qev
