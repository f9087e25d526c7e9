// The options of export and import for spreadsheets: --delimiter (",", ";"
// or tab), --encoding (utf-8 or cp1251) and, for export, --bom.
#pragma once

#include <optional>

#include "command_line.h"
#include "console.h"

namespace qev::cli {

inline constexpr OptionSyntax kDelimiterOption{"--delimiter", OptionValue::Text};
inline constexpr OptionSyntax kEncodingOption{"--encoding", OptionValue::Text};

enum class CsvEncoding { Utf8, Cp1251 };

// The delimiter --delimiter names: "," ";" or "tab" (a tab itself too);
// nothing when it is not given. Returns the exit status of a usage error for
// any other value.
std::optional<int> ParseDelimiterOption(const Command& command, const CommandArguments& parsed,
                                        std::optional<char>& delimiter, Console& console);

// The encoding --encoding names: "utf-8" (the default) or "cp1251" (the
// Windows code page, as a Russian-locale spreadsheet saves "CSV"). Returns
// the exit status of a usage error for any other value.
std::optional<int> ParseEncodingOption(const Command& command, const CommandArguments& parsed, CsvEncoding& encoding,
                                       Console& console);

}  // namespace qev::cli
