// Cells hold Windows-1251 bytes; the widgets hold Unicode. These convert at
// the window's edge, one character per byte.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace qev {

QString CellText(std::string_view bytes);
// Nothing when the text holds a character without a Windows-1251 byte.
std::optional<std::string> CellBytes(const QString& text);

}  // namespace qev
