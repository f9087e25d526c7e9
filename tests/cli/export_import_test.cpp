// qevban export and import: CSV bytes, the round trip back to identical ban
// files, and every refusal writing nothing.
#include <gtest/gtest.h>

#include "cli_test_support.h"

namespace qev::cli::test {
namespace {

using namespace std::string_literals;

// The heading row, written even for an empty log. Import goes by its field count and accepts other
// words. It must stay above kLogCsv and kFormulaLogCsv, which are built from it: strings at
// namespace scope in one file are initialised in the order they are written.
const std::string kLogCsvHeader = "Имя/Name,qev_id,Дата/Date,Срок бана/Ban for,IP,ПричинаReason,Админ/Admin\r\n";

// Three shapes of record: a Windows-1251 name with quotes and a comma in the reason, a CR inside a
// field with an eighth field at the end, and a record of one empty field.
const std::string kLog =
    LogLine({"\xCF\xE5\xF2\xFF", "42", "05 Mar 2021 14:30:00", "60", "1.2.3.4", "say \"hi\", then go", "adm"}) +
    LogLine({"", "43", "a\rb", "", "", "", "", "extra"}) + LogLine({""});
// The name comes out in UTF-8, the comma and the quotes force quoting, and the eighth field is
// kept although the heading has seven. The record of one empty field becomes "" because a blank
// line would be skipped on import.
const std::string kLogCsv = kLogCsvHeader +
                            "Петя,42,05 Mar 2021 14:30:00,60,1.2.3.4,\"say \"\"hi\"\", then go\",adm\r\n"
                            ",43,\"a\rb\",,,,,extra\r\n"
                            "\"\"\r\n";

// Cells a spreadsheet would run as formulas, and two it would not.
const std::string kFormulaLog = LogLine({"=1+1", "@42", "'=x", "-5", "+1.2.3.4", "'abc", "\tadm"}) +
                                LogLine({"\rname", "''-1", "", "0", "", "", ""});
// The formula apostrophe and the CSV quotes are separate steps. "\rname" gets both, since CR also
// forces quotes; "\tadm" gets only the apostrophe, since a tab is plain text between commas. 'abc
// and 0 stay as they are.
const std::string kFormulaLogCsv = kLogCsvHeader +
                                   "'=1+1,'@42,''=x,'-5,'+1.2.3.4,'abc,'\tadm\r\n"
                                   "\"'\rname\",'''-1,,0,,,\r\n";

// The second number is the ban end in minutes since 1970 in UTC: 26915910 * 60 = 1614954600
// seconds, or 05 Mar 2021 14:30:00. An end of 0 is written as "unbaned".
const std::string kList = ListRecord(42, k2021Mar05Minutes) + ListRecord(7, 0);
// The id is padded with blanks to ten characters, the width of the largest id, 4294967295. The
// seconds are 00 because the list holds whole minutes.
const std::string kListCsv = "qev_id,Бан до / Ban for\r\n42        ,05 Mar 2021 14:30:00\r\n7         ,unbaned\r\n";

// Every byte but LF (which ends a log line) in one field, in order.
std::string AllBytesButLineFeed() {
    // The counter is an int because a char could never reach 256 and the loop would not end. The
    // result has 255 bytes. Their rising order keeps the field end marker "_!zb" out of it, and
    // the NUL in front means that the field does not start as a formula.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\n') bytes += static_cast<char>(b);
    return bytes;
}

// The name becomes the last part of the test's name, so it must be unique in its list and made of
// letters, digits or underscores. PrintTo shows it in place of a dump of the bytes.
struct ExportCase {
    const char* name;
    friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::string csv;
};

// CliTest is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base. The TEST_F tests further down share this fixture but
// have no parameter, so they must not call GetParam.
class ExportTest : public CliTest, public testing::WithParamInterface<ExportCase> {};

TEST_P(ExportTest, WritesCsvToStandardOutput) {
    const RunResult result = RunCli({"export", Write(GetParam().file, GetParam().bytes)});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, GetParam().csv);
    EXPECT_EQ(result.err, "");
}

TEST_P(ExportTest, WritesCsvToOutput) {
    // An existing file shows that --output replaces the old content instead of adding to it or
    // refusing.
    Write("table.csv", "old");
    const RunResult result =
        RunCli({"export", Write(GetParam().file, GetParam().bytes), "--output", PathOf("table.csv")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Read("table.csv"), GetParam().csv);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportTest,
                         testing::Values(ExportCase{"Log", "qev_ban.log", kLog, kLogCsv},
                                         ExportCase{"List", "qev_ban.dat", kList, kListCsv},
                                         ExportCase{"EmptyLog", "qev_ban.log", "", kLogCsvHeader},
                                         ExportCase{"FormulaLog", "qev_ban.log", kFormulaLog, kFormulaLogCsv}),
                         [](const testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

// An empty warning means that import must print nothing at all to standard error.
struct RoundTripCase {
    const char* name;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
    std::string file;
    std::string bytes;
    std::string warning;  // after "qevban: warning: <csv path>: "
};

class RoundTripTest : public CliTest, public testing::WithParamInterface<RoundTripCase> {};

// The spreadsheet forms of export, and what import needs to read each back:
// it finds the delimiter and the byte order mark by itself.
struct CsvFormat {
    // Options for the export run, then those for the import of the same table. Only the code page
    // has to be repeated, as import is not expected to detect it.
    std::vector<std::string> exportOptions;
    std::vector<std::string> importOptions;
};
// Both spellings of an option, "--name value" and "--name=value", are mixed in on purpose of
// coverage. There is no row with --bom and cp1251 together, because export refuses that pair.
const CsvFormat kCsvFormats[] = {
    {{}, {}},
    {{"--delimiter", ";"}, {}},
    {{"--delimiter=tab"}, {}},
    {{"--bom"}, {}},
    {{"--delimiter", ";", "--bom"}, {}},
    {{"--encoding", "cp1251"}, {"--encoding", "cp1251"}},
    {{"--encoding=cp1251", "--delimiter", ";"}, {"--encoding", "cp1251"}},
    {{"--encoding=cp1251", "--delimiter", "tab"}, {"--encoding=cp1251"}},
};

// A ban file in the writer's own form comes back byte for byte, in every
// delimiter and encoding.
TEST_P(RoundTripTest, ExportThenImportGivesTheSameFile) {
    const RoundTripCase& c = GetParam();
    // The source is written once; table.csv and the "again-" file are overwritten by each format
    // in turn.
    const std::string original = Write(c.file, c.bytes);
    for (const CsvFormat& format : kCsvFormats) {
        SCOPED_TRACE(testing::PrintToString(format.exportOptions));
        std::vector<std::string> exportArgs{"export", original, "--output", PathOf("table.csv")};
        exportArgs.insert(exportArgs.end(), format.exportOptions.begin(), format.exportOptions.end());
        // Must stop the test on failure: otherwise import would read the table.csv left by the
        // previous format and could pass on it.
        ASSERT_EQ(RunCli(exportArgs).status, 0);
        // The prefix keeps the ending of the original name, .log or .dat, so that OUT still
        // matches the kind of ban file.
        std::vector<std::string> importArgs{"import", PathOf("table.csv"), PathOf("again-" + c.file)};
        importArgs.insert(importArgs.end(), format.importOptions.begin(), format.importOptions.end());
        const RunResult result = RunCli(importArgs);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  c.warning.empty() ? "" : "qevban: warning: " + PathOf("table.csv") + ": " + c.warning + "\n");
        EXPECT_EQ(Read("again-" + c.file), c.bytes);
    }
}

// The first log field holds each delimiter, the quote and CR at once, so it needs quoting in every
// format. The list adds the largest id and the largest 32-bit ban end. In FormulaLog the heading
// is record 1, so @42 is in record 2, and the warning quotes the cell as the CSV has it, with its
// apostrophe; the "1 more" is '''-1 in the next row. The Log case has an empty qev_id too, and
// that brings no warning.
INSTANTIATE_TEST_SUITE_P(Cases, RoundTripTest,
                         testing::Values(RoundTripCase{"Log", "qev_ban.log",
                                                       LogLine({AllBytesButLineFeed(), "42", "05 Mar 2021 14:30:00",
                                                                "60", "a,b", "\"", ""}) +
                                                           LogLine({"", "", "", "", "", "", "", "x\ry"}),
                                                       ""},
                                         RoundTripCase{"List", "qev_ban.dat",
                                                       kList + ListRecord(4294967295u, 2147483647), ""},
                                         RoundTripCase{"FormulaLog", "qev_ban.log", kFormulaLog,
                                                       "record 2, field 2: the qev_id ''@42' is not a plain number "
                                                       "(nor is 1 more); imported as it stands"}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// The table text and the exact bytes of the ban file it must become.
struct ImportCase {
    const char* name;
    friend void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }
    std::string csv;
    std::string expected;
};

class ImportTest : public CliTest, public testing::WithParamInterface<ImportCase> {};

// The header's field count chooses the layout (seven fields "1,2,3,..."
// make a ban log, by any delimiter); OUT is named to match.
TEST_P(ImportTest, WritesTheBanFile) {
    const std::string csv = Write("table.csv", GetParam().csv);
    // Looks for the heading field "3" between two delimiters, anywhere in the text. A new list
    // case must therefore not contain such a piece in its rows, or it would be written to out.log.
    const bool log = GetParam().csv.find(",3,") != std::string::npos ||
                     GetParam().csv.find(";3;") != std::string::npos ||
                     GetParam().csv.find("\t3\t") != std::string::npos;
    const std::string out = log ? "out.log" : "out.dat";
    const RunResult result = RunCli({"import", csv, PathOf(out)});
    EXPECT_EQ(result.status, 0);
    // Joined so that one check covers both streams: these cases must pass without output or
    // warnings.
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(Read(out), GetParam().expected);
}

// A log row with too few fields is filled up with empty ones, as "short" shows. In
// CommaBeforeSemicolon the heading "a;x,b;y" has 2 fields by commas but 3 by semicolons, so trying
// semicolons first would refuse it. The end in ListBanEnds is nine years after kList's: 3287 days
// with the leap days of 2024 and 2028, and 26915910 + 3287 * 1440 = 31649190. A heading without
// rows gives an empty file, not an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportTest,
    testing::Values(
        // As a spreadsheet may save it: byte order mark, LF, blank lines,
        // quotes around plain fields, the id without its padding.
        ImportCase{"List",
                   "\xEF\xBB\xBF"
                   "id,ends\n42,05 Mar 2021 14:30:00\n\n\"7\",\"unbaned\"\n",
                   kList},
        ImportCase{
            "Log",
            "1,2,3,4,5,6,7\r\nПетя,42,\"05 Mar 2021 14:30:00\",60,ip,\"say \"\"hi\"\", then go\",adm\r\nshort\r\n",
            LogLine({"\xCF\xE5\xF2\xFF", "42", "05 Mar 2021 14:30:00", "60", "ip", "say \"hi\", then go", "adm"}) +
                LogLine({"short", "", "", "", "", "", ""})},
        ImportCase{"HeaderOnly", "a,b\r\n", ""},
        // As a spreadsheet in a Russian locale saves it: ";" (a comma is
        // then plain text), with or without a byte order mark; or tabs.
        ImportCase{"ListSemicolons", "id;ends\r\n42;05 Mar 2021 14:30:00\r\n7;unbaned\r\n", kList},
        ImportCase{"LogSemicolonsWithBom",
                   "\xEF\xBB\xBF"
                   "1;2;3;4;5;6;7\r\nПетя;42;05 Mar 2021 14:30:00;60;ip;a, b;\"c;d\"\r\n",
                   LogLine({"\xCF\xE5\xF2\xFF", "42", "05 Mar 2021 14:30:00", "60", "ip", "a, b", "c;d"})},
        ImportCase{"LogTabs", "1\t2\t3\t4\t5\t6\t7\r\na\t42\td,e\t60\tip\tr;s\tadm\r\n",
                   LogLine({"a", "42", "d,e", "60", "ip", "r;s", "adm"})},
        // The comma comes first: a header of 2 fields by commas stays so.
        ImportCase{"CommaBeforeSemicolon", "a;x,b;y\r\n42,unbaned\r\n", ListRecord(42, 0)},
        // Blanks around an id are no part of it; the largest id fits.
        ImportCase{"ListIdsWithBlanks", "id,ends\r\n 42\t,unbaned\r\n4294967295,unbaned\r\n",
                   ListRecord(42, 0) + ListRecord(4294967295u, 0)},
        // A ban end as the editor shows it, less its seconds, and "unbaned" in any case.
        ImportCase{"ListBanEnds", "id,ends\r\n1,05 Mar 2030 14:30\r\n2,UNBANED\r\n",
                   ListRecord(1, 31649190) + ListRecord(2, 0)}),
    [](const testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

// Positions in the message count from 1 and the heading is record 1, so the first data row is
// record 2.
struct ImportErrorCase {
    const char* name;
    friend void PrintTo(const ImportErrorCase& c, std::ostream* os) { *os << c.name; }
    std::string csv;
    std::string message;  // after "qevban: <csv path>: "
};

class ImportErrorTest : public CliTest, public testing::WithParamInterface<ImportErrorCase> {};

// Each bad table is tried against a file that exists and one that does not: the first must keep
// its bytes, the second must not appear.
TEST_P(ImportErrorTest, WritesNothing) {
    const std::string csv = Write("table.csv", GetParam().csv);
    Write("existing.log", "old");
    // Taken after both writes and before the first run. It covers the whole folder, so a temporary
    // file left behind by import would fail the test as well.
    const auto before = Contents();
    for (const char* out : {"existing.log", "new.dat"}) {
        const RunResult result = RunCli({"import", csv, PathOf(out)});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The message names the table and not OUT, so it is the same for both targets.
        EXPECT_EQ(result.err, "qevban: " + csv + ": " + GetParam().message + "\n");
        EXPECT_EQ(Contents(), before);
    }
}

// Seven fields, so import takes the table for a ban log and checks the rows by the log's rules.
const std::string kLogHeaderCsv = "1,2,3,4,5,6,7\r\n";

// Text of blank lines alone has no heading. The four bytes F0 9F 98 80 are valid UTF-8 for
// U+1F600, so that case fails on the code page and not on the decoding, unlike the lone FF. An id
// of one blank is empty once trimmed, and 4294967296 is one past the largest. A missing ban end is
// still reported as field 2, where it should stand. A line feed is refused in a log because it
// ends the record there, while the round trip shows that CR is allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportErrorTest,
    testing::Values(ImportErrorCase{"NoHeader", "\r\n\r\n", "no header record"},
                    ImportErrorCase{"HeaderOfThree", "a,b,c\r\n1,2,3\r\n",
                                    "record 1: the header has 3 fields; 2 (a ban list) or 7 (a ban log) are expected"},
                    ImportErrorCase{"UnclosedQuote", "a,b\r\n1,\"2\r\n",
                                    "record 2, field 2: the quoted field has no closing quote"},
                    ImportErrorCase{"OutsideTheCodePage", "a,b\r\n1,unbaned\r\n2,x\xF0\x9F\x98\x80\r\n",
                                    "record 3, field 2: the character U+1F600 has no Windows-1251 byte"},
                    ImportErrorCase{"NotUtf8", "a,b\r\n\xFF,x\r\n",
                                    "record 2, field 1: the text is not UTF-8 (at byte 1 of the field)"},
                    ImportErrorCase{"ListIdWithoutNumber", "a,b\r\n1,unbaned\r\nabc,unbaned\r\n",
                                    "record 3, field 1: the id 'abc' is not a decimal number from 0 to 4294967295"},
                    // What a spreadsheet makes of a long id reads as another id by "%u".
                    ImportErrorCase{"ListIdAsSpreadsheetNumber", "a,b\r\n7.6561198E+16,unbaned\r\n",
                                    "record 2, field 1: the id '7.6561198E+16' is not a decimal number from 0 to "
                                    "4294967295"},
                    ImportErrorCase{"ListIdWithExponent", "a,b\r\n1,unbaned\r\n1e5,unbaned\r\n",
                                    "record 3, field 1: the id '1e5' is not a decimal number from 0 to 4294967295"},
                    ImportErrorCase{"ListIdWithLetters", "a,b\r\n12abc,unbaned\r\n",
                                    "record 2, field 1: the id '12abc' is not a decimal number from 0 to 4294967295"},
                    ImportErrorCase{"ListIdEmpty", "a,b\r\n ,unbaned\r\n",
                                    "record 2, field 1: the id ' ' is not a decimal number from 0 to 4294967295"},
                    ImportErrorCase{"ListIdSigned", "a,b\r\n+5,unbaned\r\n",
                                    "record 2, field 1: the id '+5' is not a decimal number from 0 to 4294967295"},
                    ImportErrorCase{"ListIdTooLarge", "a,b\r\n4294967296,unbaned\r\n",
                                    "record 2, field 1: the id '4294967296' is not a decimal number from 0 to "
                                    "4294967295"},
                    ImportErrorCase{"ListWithoutBanEnd", "a,b\r\n1\r\n", "record 2, field 2: the row has no ban end"},
                    // Dates a spreadsheet wrote in its own form would otherwise lift the bans.
                    ImportErrorCase{"ListIsoBanEnd", "a,b\r\n1,unbaned\r\n2,2030-01-01 00:00\r\n",
                                    "record 3, field 2: the ban end '2030-01-01 00:00' names no time (write it as "
                                    "05 Mar 2021 14:30, or unbaned)"},
                    ImportErrorCase{"ListSlashBanEnd", "a,b\r\n1,01/01/2030 00:00\r\n",
                                    "record 2, field 2: the ban end '01/01/2030 00:00' names no time (write it as "
                                    "05 Mar 2021 14:30, or unbaned)"},
                    ImportErrorCase{"LogLineFeed", kLogHeaderCsv + "a,1,d,5,ip,\"two\nlines\",adm\r\n",
                                    "record 2, field 6: the field holds a line feed"},
                    ImportErrorCase{"LogFieldEndMarker", kLogHeaderCsv + "a,1,x_!zby,5,ip,r,adm\r\n",
                                    "record 2, field 3: the field holds the field end marker \"_!zb\""}),
    [](const testing::TestParamInfo<ImportErrorCase>& info) { return info.param.name; });

// Export for a spreadsheet: the delimiter, the byte order mark, the code page.
TEST_F(ExportTest, SpreadsheetForms) {
    const std::string list = Write("qev_ban.dat", kList);
    // The last three fields hold one delimiter each, so every choice of delimiter must quote
    // exactly one of them and leave the other two bare: with ";" only "a;b" is quoted, with tab
    // only the field with the tab.
    const std::string log = Write("qev_ban.log", LogLine({"\xCF\xE5\xF2\xFF", "42", "d", "60", "a;b", "c,d", "e\tf"}));
    const struct {
        std::vector<std::string> args;
        std::string csv;
    } cases[] = {
        {{"export", list, "--delimiter", ";", "--bom"},
         "\xEF\xBB\xBFqev_id;Бан до / Ban for\r\n42        ;05 Mar 2021 14:30:00\r\n7         ;unbaned\r\n"},
        {{"export", log, "--delimiter", ";"},
         "Имя/Name;qev_id;Дата/Date;Срок бана/Ban for;IP;ПричинаReason;Админ/Admin\r\n"
         "Петя;42;d;60;\"a;b\";c,d;e\tf\r\n"},
        {{"export", log, "--delimiter", "tab"},
         "Имя/Name\tqev_id\tДата/Date\tСрок бана/Ban for\tIP\tПричинаReason\t"
         "Админ/Admin\r\nПетя\t42\td\t60\ta;b\tc,d\t\"e\tf\"\r\n"},
        {{"export", list, "--encoding", "cp1251"},
         "qev_id,\xC1\xE0\xED \xE4\xEE / Ban for\r\n42        ,05 Mar 2021 14:30:00\r\n7         ,unbaned\r\n"},
    };
    // Prints standard error when the status is wrong, as the reason for a refusal would be there.
    for (const auto& c : cases) {
        const RunResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.csv) << testing::PrintToString(c.args);
    }
}

// A refused option value is an error of usage: status 2, nothing on standard output, and a hint at
// the command's help. The import case names files that were not created, so the option has to be
// refused before a missing table is reported.
TEST_F(ExportTest, SpreadsheetOptionsRefuseOtherValues) {
    const std::string list = Write("qev_ban.dat", kList);
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"export", list, "--delimiter", "|"}, "export: --delimiter takes ',', ';' or tab, not '|'"},
        {{"export", list, "--encoding", "koi8-r"}, "export: --encoding takes utf-8 or cp1251, not 'koi8-r'"},
        {{"export", list, "--encoding", "cp1251", "--bom"}, "export: --bom is for UTF-8, not for --encoding cp1251"},
        {{"import", "--encoding", "latin1", "x.csv", "y.dat"},
         "import: --encoding takes utf-8 or cp1251, not 'latin1'"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The first argument is the command, which the hint repeats: "qevban export --help" for
        // the first three cases, "qevban import --help" for the last.
        EXPECT_EQ(result.err, "qevban: " + c.message + " (try 'qevban " + c.args[0] + " --help')\n");
    }
}

// A CSV in the Windows code page, as a Russian-locale spreadsheet saves it.
TEST_F(ImportTest, Cp1251Csv) {
    // Byte 98 has no printable character in Windows-1251, but it must still pass through import
    // unchanged. The heading is plain ASCII and reads the same in both encodings, so the second
    // run below gets as far as record 2.
    const std::string csv = Write("table.csv", "1;2;3;4;5;6;7\r\n\xCF\xE5\xF2\xFF;42;d;60;ip;\x98;adm\r\n");
    RunResult result = RunCli({"import", "--encoding", "cp1251", csv, PathOf("out.log")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Read("out.log"), LogLine({"\xCF\xE5\xF2\xFF", "42", "d", "60", "ip", "\x98", "adm"}));
    // Read as UTF-8 the same bytes are refused, naming where.
    result = RunCli({"import", csv, PathOf("other.log")});
    // CF opens a two-byte sequence in UTF-8 and E5 cannot continue it, so the fault is at byte 1
    // of the name.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "qevban: " + csv + ": record 2, field 1: the text is not UTF-8 (at byte 1 of the field)\n");
    EXPECT_FALSE(Exists("other.log"));
}

// A ban log's qev_id is free text: it is imported as it stands, with one
// warning that names the first cell that is no plain number.
TEST_F(ImportTest, LogIdThatIsNoNumberIsKeptWithOneWarning) {
    // Two ids are no plain numbers: 7.6561198E+16 in record 3 and STEAM_0:1 in record 4. The
    // warning names the first and counts the other as "1 more". The id " 43 " is not counted, so
    // blanks around a number do not make it suspect.
    const std::string csv = Write("table.csv", kLogHeaderCsv +
                                                   "a,42,d,5,ip,r,adm\r\nb,7.6561198E+16,d,5,ip,r,adm\r\n"
                                                   "c,STEAM_0:1,d,5,ip,r,adm\r\nd, 43 ,d,5,ip,r,adm\r\n");
    const RunResult result = RunCli({"import", csv, PathOf("out.log")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "qevban: warning: " + csv +
                              ": record 3, field 2: the qev_id '7.6561198E+16' is not a plain number (nor is 1 more); "
                              "imported as it stands\n");
    // Nothing is tidied on the way in: even the blanks around 43 are kept, whereas a ban list
    // stores the id as a number and drops them.
    EXPECT_EQ(Read("out.log"), LogLine({"a", "42", "d", "5", "ip", "r", "adm"}) +
                                   LogLine({"b", "7.6561198E+16", "d", "5", "ip", "r", "adm"}) +
                                   LogLine({"c", "STEAM_0:1", "d", "5", "ip", "r", "adm"}) +
                                   LogLine({"d", " 43 ", "d", "5", "ip", "r", "adm"}));
}

}  // namespace
}  // namespace qev::cli::test
