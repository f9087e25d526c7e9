/*
 * Maps the text of two command-line options to typed values, handed back through an out parameter.
 * The return value holds an exit status only on a usage error, so a caller returns it at once when
 * set.
 */
#include "csv_options.h"

#include <string>

namespace qev::cli {

std::optional<int> ParseDelimiterOption(const Command& command, const CommandArguments& parsed,
                                        std::optional<char>& delimiter, Console& console) {
    // Left empty when the option is absent, so a caller can tell that from an explicit "," and
    // choose its own default.
    delimiter.reset();
    const auto value = parsed.Value(kDelimiterOption.name);
    if (!value) return std::nullopt;
    if (*value == "," || *value == ";")
        delimiter = (*value)[0];
    else if (*value == "tab" || *value == "\t")
        delimiter = '\t';
    else
        return UsageError(command, "--delimiter takes ',', ';' or tab, not '" + *value + "'", console);
    return std::nullopt;
}

std::optional<int> ParseEncodingOption(const Command& command, const CommandArguments& parsed, CsvEncoding& encoding,
                                       Console& console) {
    encoding = CsvEncoding::Utf8;
    const auto value = parsed.Value(kEncodingOption.name);
    if (!value || *value == "utf-8" || *value == "UTF-8" || *value == "utf8") return std::nullopt;
    // Spellings are matched exactly: "Cp1251" is a usage error.
    if (*value == "cp1251" || *value == "CP1251" || *value == "windows-1251") {
        encoding = CsvEncoding::Cp1251;
        return std::nullopt;
    }
    return UsageError(command, "--encoding takes utf-8 or cp1251, not '" + *value + "'", console);
}

}  // namespace qev::cli
