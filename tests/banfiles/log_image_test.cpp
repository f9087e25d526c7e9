// The ban log reader keeps the file's bytes and points its rows into them;
// big images are parsed on two threads, and the writer copies untouched
// lines straight from the image. All of it must give what one thread
// copying every cell gives: the same rows, the same count of lines without
// a row, the same bytes written.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ban_file_layout.h"
#include "ban_log_file.h"
#include "cp1251.h"

namespace qev {
namespace {

// A log line by line: mostly as the writer writes them, some with fewer
// fields, junk around the fields, a bare LF, a lone CR, a cut field, a
// long field, or no line end at the end of the file.
std::string RandomLog(std::mt19937& random) {
    static const std::string pieces[] = {"a",  " ",    "\r",  "\x1A", std::string(1, '\0'), Cp1251("Ж"), "_", "_!z",
                                         "_!", "_!za", "_!y", "z"};
    std::string log;
    for (int line = static_cast<int>(random() % 12); line > 0; --line) {
        const bool laidOut = random() % 3 != 0;
        if (laidOut || random() % 2 == 0) log += "_!ya";
        const int fields =
            laidOut ? 7 + static_cast<int>(random() % 3) - (random() % 4 == 0 ? 3 : 0) : static_cast<int>(random() % 9);
        for (int k = 0; k < fields; ++k) {
            if (!laidOut && random() % 4 == 0) log += pieces[random() % std::size(pieces)];
            log += "_!za";
            const std::size_t length = random() % 30 == 0 ? 70000 : random() % 6;
            for (std::size_t i = 0; i < length; ++i) log += pieces[random() % std::size(pieces)];
            while (log.ends_with("_!z") || log.ends_with("_!")) log.pop_back();
            if (laidOut || random() % 5 != 0) log += "_!zb";
        }
        if (laidOut || random() % 2 == 0) log += "_!yb";
        const int end = static_cast<int>(random() % 6);
        log += end == 0 ? "\n" : end == 1 ? "\r" : "\r\n";
    }
    if (random() % 3 == 0 && !log.empty()) log.pop_back();  // no line end at the end
    return log;
}

struct Parsed {
    BanRows rows;
    std::uint64_t linesWithoutRow = 0;
};

// The bytes fed in blocks of blockSize; two threads from cutAt on when given.
Parsed Parse(const std::string& bytes, std::size_t blockSize, std::optional<std::size_t> cutAt) {
    BanLogParser parser;
    if (cutAt)
        parser.SetTwoThreadsFrom(1, *cutAt);
    else
        parser.SetTwoThreadsFrom(SIZE_MAX);
    for (std::size_t at = 0; at < bytes.size(); at += blockSize)
        parser.Feed(std::string_view(bytes).substr(at, blockSize));
    Parsed parsed{parser.Finish(), 0};
    parsed.linesWithoutRow = parser.LinesWithoutRow();
    return parsed;
}

std::string Saved(BanRows rows) {
    BanTable table;
    table.Assign(BanLogColumns(), std::move(rows));
    StringSink out;
    EXPECT_FALSE(SaveBanLog(table, out));
    return out.text;
}

// What the writer makes of the rows' cells alone: owned copies, so that
// nothing is copied from the image.
std::string SavedCellByCell(const BanRows& rows) {
    std::vector<BanRow> copies;
    for (const BanRow& row : rows.rows) copies.push_back(BanRow::Owning(row));
    BanTable table;
    table.Assign(BanLogColumns(), std::move(copies));
    StringSink out;
    EXPECT_FALSE(SaveBanLog(table, out));
    return out.text;
}

void ExpectSameRows(const Parsed& expected, const Parsed& actual, const std::string& where) {
    ASSERT_EQ(actual.rows.rows.size(), expected.rows.rows.size()) << where;
    EXPECT_EQ(actual.linesWithoutRow, expected.linesWithoutRow) << where;
    for (std::size_t i = 0; i < expected.rows.rows.size(); ++i) {
        ASSERT_EQ(actual.rows.rows[i], expected.rows.rows[i]) << where << " row " << i;
        ASSERT_EQ(actual.rows.rows[i].SourceLine().size(), expected.rows.rows[i].SourceLine().size())
            << where << " row " << i;
    }
}

TEST(BanLogImageProperty, TwoThreadsCutAnywhereGiveTheRowsOfOne) {
    std::mt19937 random(22);
    for (int run = 0; run < 40; ++run) {
        const std::string log = RandomLog(random);
        const Parsed one = Parse(log, log.size() + 1, std::nullopt);
        // Every place of a short log: inside a field, on a marker, between
        // CR and LF; a long one at a hundred places.
        const std::size_t step = log.size() < 2000 ? 1 : log.size() / 100 + 1;
        for (std::size_t cut = 1; cut < log.size(); cut += step) {
            const Parsed two = Parse(log, 4096, cut);
            ExpectSameRows(one, two, "run " + std::to_string(run) + " cut " + std::to_string(cut));
            if (HasFatalFailure()) return;
        }
    }
}

TEST(BanLogImageProperty, BlocksSmallerThanALineGiveTheRowsOfOneBlock) {
    std::mt19937 random(23);
    for (int run = 0; run < 40; ++run) {
        const std::string log = RandomLog(random);
        const Parsed whole = Parse(log, log.size() + 1, std::nullopt);
        for (const std::size_t block : {1, 3, 8, 1000})
            ExpectSameRows(whole, Parse(log, block, log.size() / 2), "run " + std::to_string(run));
    }
}

TEST(BanLogImageProperty, LinesCopiedFromTheImageAreWhatTheWriterWrites) {
    std::mt19937 random(24);
    int copiedLines = 0;
    for (int run = 0; run < 300; ++run) {
        const std::string log = RandomLog(random);
        Parsed parsed = Parse(log, log.size() + 1, std::nullopt);
        for (const BanRow& row : parsed.rows.rows) copiedLines += row.SourceLine().empty() ? 0 : 1;
        const std::string expected = SavedCellByCell(parsed.rows);
        ASSERT_EQ(Saved(std::move(parsed.rows)), expected) << "run " << run;
    }
    EXPECT_GT(copiedLines, 300);  // the straight copy was taken, not only the field by field path
}

// Which lines the writer may copy as they are: the layout of its own lines,
// seven fields at least, ended by CR LF.
TEST(BanLogImage, OnlyLinesLaidOutAsWrittenAreCopied) {
    const std::string seven = "_!ya_!za1_!zb_!za2_!zb_!za3_!zb_!za4_!zb_!za5_!zb_!za6_!zb_!za7_!zb_!yb";
    const struct {
        const char* what;
        std::string bytes;
        bool copied;
    } cases[] = {
        {"as written", seven + "\r\n", true},
        {"eight fields", "_!ya_!za0_!zb" + seven.substr(4) + "\r\n", true},
        {"bare LF", seven + "\n", false},
        {"no line end", seven, false},
        {"CR CR LF", seven + "\r\r\n", false},
        {"six fields", "_!ya_!za2_!zb_!za3_!zb_!za4_!zb_!za5_!zb_!za6_!zb_!za7_!zb_!yb\r\n", false},
        {"junk between fields", "_!ya_!za1_!zbx" + seven.substr(13) + "\r\n", false},
        {"no line start", seven.substr(4) + "\r\n", false},
        {"junk after the line end", seven + " \r\n", false},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.bytes, c.bytes.size(), std::nullopt);
        ASSERT_EQ(parsed.rows.rows.size(), 1u) << c.what;
        const std::string_view line = parsed.rows.rows[0].SourceLine();
        EXPECT_EQ(!line.empty(), c.copied) << c.what;
        if (c.copied) {
            EXPECT_EQ(line, c.bytes) << c.what;
        }
    }
}

TEST(BanLogImage, AnEditedRowIsWrittenFromItsCellsBetweenCopiedNeighbours) {
    const std::string line = "_!ya_!za1_!zb_!za2_!zb_!za3_!zb_!za4_!zb_!za5_!zb_!za6_!zb_!za7_!zb_!yb\r\n";
    BanTable table;
    table.Assign(BanLogColumns(), Parse(line + line + line, 1 << 20, std::nullopt).rows);
    table.SubItemsPut(1, 0, "two");
    StringSink out;
    ASSERT_FALSE(SaveBanLog(table, out));
    std::string edited = line;
    edited.replace(edited.find("2_!zb"), 1, "two");
    EXPECT_EQ(out.text, line + edited + line);
}

}  // namespace
}  // namespace qev
