/*
 * Writes and reads delimited text and guards fields that a spreadsheet would take for formulas.
 * The writer quotes what the parser would otherwise split or skip, so records with at least one
 * field read back unchanged under the same delimiter. Formula escaping is a separate pair of calls
 * that neither of them makes. Delimiter detection runs the parser on the first record alone.
 */
#include "csv.h"

namespace qev::cli {
namespace {

bool NeedsQuotes(std::string_view field, char delimiter) {
    const char special[] = {delimiter, '"', '\r', '\n'};
    return field.find_first_of(std::string_view(special, sizeof special)) != std::string_view::npos;
}

// Whether field is at least minApostrophes apostrophes, any number more, then
// a character that starts a formula.
bool StartsFormula(std::string_view field, std::size_t minApostrophes) {
    // Leading apostrophes are skipped, so "''=1" counts as a formula start with two of them.
    const std::size_t start = field.find_first_not_of('\'');
    if (start == std::string_view::npos || start < minApostrophes) return false;
    const char c = field[start];
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace

// Fields already escaped gain one more apostrophe, which keeps this reversible: "=1" becomes "'=1"
// and "'=1" becomes "''=1", while "'abc" is left alone both ways.
void EscapeFormulaStart(std::string& field) {
    if (StartsFormula(field, 0)) field.insert(field.begin(), '\'');
}

void UnescapeFormulaStart(std::string& field) {
    if (StartsFormula(field, 1)) field.erase(field.begin());
}

void AppendCsvRecord(std::string& out, const CsvRecord& fields, char delimiter) {
    // A lone empty field written bare would be an empty line, which ParseCsv skips as blank.
    if (fields.size() == 1 && fields[0].empty()) {
        out += "\"\"\r\n";
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += delimiter;
        const std::string& field = fields[i];
        if (!NeedsQuotes(field, delimiter)) {
            out += field;
            continue;
        }
        out += '"';
        for (char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
}

CsvTable ParseCsv(std::string_view text, char delimiter, std::size_t maxRecords) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());

    CsvTable table;
    CsvRecord record;
    std::string field;
    std::size_t pos = 0;
    const auto fail = [&](std::string reason) {
        // Positions count from 1, and blank lines are not counted as records. Records parsed
        // before the error are dropped.
        table.error = CsvError{table.records.size() + 1, record.size() + 1, std::move(reason)};
        table.records.clear();
        return std::move(table);
    };
    // A record ends at LF, CR LF, or a CR that ends the text.
    const auto atLineEnd = [&](std::size_t at) {
        return at < text.size() &&
               (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] == '\n')));
    };
    // Call only where atLineEnd holds; a CR LF pair is consumed as one line end.
    const auto skipLineEnd = [&] {
        if (text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    };

    while (pos < text.size() && table.records.size() < maxRecords) {
        // Only at the start of a record: after "a," a line end still closes an empty last field.
        if (record.empty() && atLineEnd(pos)) {  // a blank line
            skipLineEnd();
            continue;
        }
        // One field, then the comma or line end after it.
        field.clear();
        if (text[pos] == '"') {
            ++pos;
            for (;;) {
                const std::size_t quote = text.find('"', pos);
                if (quote == std::string_view::npos) return fail("the quoted field has no closing quote");
                field.append(text.substr(pos, quote - pos));
                pos = quote + 1;
                // A doubled quote stands for one quote inside the field; a single one closes it.
                if (pos < text.size() && text[pos] == '"') {
                    field += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            if (pos < text.size() && text[pos] != delimiter && !atLineEnd(pos))
                return fail("text follows the closing quote of the field");
        } else {
            while (pos < text.size() && text[pos] != delimiter && !atLineEnd(pos)) field += text[pos++];
        }
        record.push_back(field);
        if (pos < text.size() && text[pos] == delimiter) {
            ++pos;
            if (pos == text.size()) record.emplace_back();  // "a," at the very end: a last empty field
            continue;
        }
        if (pos < text.size()) skipLineEnd();
        table.records.push_back(std::move(record));
        record.clear();
    }
    // Only a delimiter ending the text leaves a record open here.
    if (!record.empty() && table.records.size() < maxRecords) table.records.push_back(std::move(record));
    return table;
}

char DetectCsvDelimiter(std::string_view text, std::initializer_list<std::size_t> headerFields) {
    // The first delimiter giving a wanted field count wins. With 3 wanted, "a;b;c" is one field by
    // comma and three by semicolon, so ';' is returned. A delimiter under which the record fails
    // to parse is passed over.
    for (const char delimiter : {',', ';', '\t'}) {
        const CsvTable header = ParseCsv(text, delimiter, 1);
        if (header.records.empty()) continue;
        const std::size_t fields = header.records.front().size();
        for (const std::size_t wanted : headerFields)
            if (fields == wanted) return delimiter;
    }
    return ',';
}

}  // namespace qev::cli
