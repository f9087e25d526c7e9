/*
 * Runs tables of cases against the CSV reader and writer, and against the escape for fields a
 * spreadsheet would take as formulas. Each test takes one case struct, and the list below it
 * supplies the inputs with the exact bytes, records or error expected. The write test also feeds
 * its output to ParseCsv, so both sides are held to one dialect: CRLF is written, CRLF or LF is
 * read. The formula functions change a single field in place and are tested apart from the record
 * code.
 */
#include "csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qev::cli {
namespace {

using namespace std::string_literals;
using Records = std::vector<CsvRecord>;

struct WriteCase {
    CsvRecord record;
    std::string text;
};

// Names the case when it fails.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.record);
}

class CsvWriteTest : public testing::TestWithParam<WriteCase> {};

// Compares the bytes first, then parses them: the text must also come back as exactly one record,
// with no field lost or split.
TEST_P(CsvWriteTest, WritesOneRecordThatReadsBack) {
    std::string text;
    AppendCsvRecord(text, GetParam().record);
    EXPECT_EQ(text, GetParam().text);
    const CsvTable table = ParseCsv(text);
    ASSERT_FALSE(table.error);
    EXPECT_EQ(table.records, Records{GetParam().record});
}

// A lone empty field is written as a quoted pair, because a bare CRLF is a blank line and ParseCsv
// skips those; with two empty fields the comma already marks the record. Comma, quote, CR and LF
// each force quotes, and a quote inside is doubled. The s suffix keeps the NUL and the text after
// it, which a plain literal would lose.
INSTANTIATE_TEST_SUITE_P(Cases, CsvWriteTest,
                         testing::Values(WriteCase{{"a", "b c", ""}, "a,b c,\r\n"}, WriteCase{{"", ""}, ",\r\n"},
                                         WriteCase{{""}, "\"\"\r\n"},
                                         WriteCase{
                                             {"x,y", "say \"hi\"", "line\r\nbreak", "lone\rcr", "lf\n"},
                                             "\"x,y\",\"say \"\"hi\"\"\",\"line\r\nbreak\",\"lone\rcr\",\"lf\n\"\r\n"},
                                         WriteCase{{"nul\0byte"s, "Петя"}, "nul\0byte,Петя\r\n"s}));

struct ReadCase {
    std::string text;
    Records records;
};

// Names the case when it fails.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class CsvReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(CsvReadTest, ReadsRecords) {
    const CsvTable table = ParseCsv(GetParam().text);
    // The reason is read only when the assertion fails, which is when an error is set.
    ASSERT_FALSE(table.error) << table.error->reason;
    EXPECT_EQ(table.records, GetParam().records);
}

// The byte order mark is a literal of its own because "\xBF" directly followed by "a" would read
// as one longer hex escape. CR ends a record only before LF or at the end of the text: "d\re"
// keeps its CR, "1,x\r" drops it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReadTest,
    testing::Values(ReadCase{"", {}}, ReadCase{"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
                    ReadCase{"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},  // LF ends, none at the end
                    ReadCase{"\xEF\xBB\xBF"
                             "a\r\n",
                             {{"a"}}},                                            // byte order mark
                    ReadCase{"\r\na\n\n\r\nb\n\n", {{"a"}, {"b"}}},               // blank lines
                    ReadCase{"a,\r\n,b\na,", {{"a", ""}, {"", "b"}, {"a", ""}}},  // empty fields
                    ReadCase{"\"a\r\nb\",\"c,d\",\"e\"\"f\"\r\n", {{"a\r\nb", "c,d", "e\"f"}}},
                    ReadCase{"\"\",\"\"\"\"\n", {{"", "\""}}},
                    ReadCase{"ab\"c,d\re\n", {{"ab\"c", "d\re"}}},  // a stray quote and a lone CR stand as they are
                    ReadCase{"a,b\r\n1,\"x\"\r", {{"a", "b"}, {"1", "x"}}},  // a CR that ends the text ends the record
                    ReadCase{"a,b\r\n1,x\r", {{"a", "b"}, {"1", "x"}}}));

// Record and field count from 1 and blank lines are not counted: in the first case the open quote
// stands on the third line, but in record 2, field 2.
struct ErrorCase {
    std::string text;
    std::size_t record;
    std::size_t field;
    std::string reason;
};

// Names the case when it fails.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text);
}

class CsvErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(CsvErrorTest, NamesRecordAndField) {
    const CsvTable table = ParseCsv(GetParam().text);
    // Stops the test when no error is set, as the next lines dereference it.
    ASSERT_TRUE(table.error);
    EXPECT_EQ(table.error->record, GetParam().record);
    EXPECT_EQ(table.error->field, GetParam().field);
    EXPECT_EQ(table.error->reason, GetParam().reason);
    // A failed parse gives back no records, not even the complete ones before the error, such as
    // "a,b" in the first case.
    EXPECT_TRUE(table.records.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvErrorTest,
    testing::Values(ErrorCase{"a,b\n\nc,\"d\n", 2, 2, "the quoted field has no closing quote"},
                    ErrorCase{"h\n\"a\"b,c\n", 2, 1, "text follows the closing quote of the field"},
                    ErrorCase{"x,y,\"z\" \n", 1, 3, "text follows the closing quote of the field"}));

struct FormulaCase {
    std::string field;
    std::string escaped;    // EscapeFormulaStart(field)
    std::string unescaped;  // UnescapeFormulaStart(field)
};

// Names the case when it fails.
void PrintTo(const FormulaCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.field);
}

class CsvFormulaTest : public testing::TestWithParam<FormulaCase> {};

// Escaping and then unescaping must give the field back: '=x becomes ''=x and then '=x again. The
// other order need not: =x has no apostrophe to drop, so it would end as '=x.
TEST_P(CsvFormulaTest, EscapesAndUnescapesTheFormulaStart) {
    std::string escaped = GetParam().field;
    EscapeFormulaStart(escaped);
    EXPECT_EQ(escaped, GetParam().escaped);
    std::string unescaped = GetParam().field;
    UnescapeFormulaStart(unescaped);
    EXPECT_EQ(unescaped, GetParam().unescaped);
    UnescapeFormulaStart(escaped);
    EXPECT_EQ(escaped, GetParam().field);
}

// Escaping adds one apostrophe and unescaping drops one, so ''-1 becomes '''-1 or '-1. Apostrophes
// already there are looked past, or a field that really begins with '= would lose its apostrophe
// on the way back.
INSTANTIATE_TEST_SUITE_P(Cases, CsvFormulaTest,
                         testing::Values(
                             // Every character that starts a formula, alone or after apostrophes.
                             FormulaCase{"=1+1", "'=1+1", "=1+1"}, FormulaCase{"+1", "'+1", "+1"},
                             FormulaCase{"-5", "'-5", "-5"}, FormulaCase{"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
                             FormulaCase{"\tx", "'\tx", "\tx"}, FormulaCase{"\rx", "'\rx", "\rx"},
                             FormulaCase{"=", "'=", "="}, FormulaCase{"'=x", "''=x", "=x"},
                             FormulaCase{"''-1", "'''-1", "'-1"}, FormulaCase{"'\t", "''\t", "\t"},
                             // No formula start after the apostrophes: left alone both ways.
                             FormulaCase{"", "", ""}, FormulaCase{"abc", "abc", "abc"},
                             FormulaCase{"'abc", "'abc", "'abc"}, FormulaCase{"'", "'", "'"},
                             FormulaCase{"''", "''", "''"}, FormulaCase{"a=b", "a=b", "a=b"},
                             FormulaCase{" =x", " =x", " =x"}, FormulaCase{"\n=x", "\n=x", "\n=x"},
                             FormulaCase{"'x=", "'x=", "'x="}, FormulaCase{"\0=x"s, "\0=x"s, "\0=x"s}));

}  // namespace
}  // namespace qev::cli
