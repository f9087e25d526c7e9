#include "escape.h"

#include <gtest/gtest.h>

#include <string>

#include "cp1251.h"
#include "shown_text_cases.h"

namespace qev::cli {
namespace {

using namespace std::string_literals;

struct EscapeCase {
    std::string input;
    std::string tsv;
    std::string control;  // AppendControlEscaped: as tsv, but backslash stays
    std::string json;
};

// Names the case when it fails.
void PrintTo(const EscapeCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.input);
}

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, Tsv) {
    std::string out = "x";
    AppendTsvEscaped(out, GetParam().input);
    EXPECT_EQ(out, "x" + GetParam().tsv);
}

TEST_P(EscapeTest, Control) {
    std::string out = "x";
    AppendControlEscaped(out, GetParam().input);
    EXPECT_EQ(out, "x" + GetParam().control);
}

TEST_P(EscapeTest, Json) {
    std::string out;
    AppendJsonString(out, GetParam().input);
    EXPECT_EQ(out, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapeTest,
    testing::Values(EscapeCase{"", "", "", R"("")"},
                    EscapeCase{"plain text", "plain text", "plain text", R"("plain text")"},
                    EscapeCase{"a\\b\tc\nd\re"s + '\0' + "f", R"(a\\b\tc\nd\re\0f)", R"(a\b\tc\nd\re\0f)",
                               R"("a\\b\tc\nd\re\u0000f")"},
                    EscapeCase{"C:\\bans\\qev_ban.log", R"(C:\\bans\\qev_ban.log)", R"(C:\bans\qev_ban.log)",
                               R"("C:\\bans\\qev_ban.log")"},
                    EscapeCase{"\"q\"", "\"q\"", "\"q\"", R"("\"q\"")"},
                    // Every other C0 byte and DEL, the terminal's escape among them.
                    EscapeCase{"\x01\x1a\x1b[31m\x1f\b\f\x7f", R"(\x01\x1a\x1b[31m\x1f\x08\x0c\x7f)",
                               R"(\x01\x1a\x1b[31m\x1f\x08\x0c\x7f)", R"("\u0001\u001a\u001b[31m\u001f\b\f\u007f")"},
                    // UTF-8 beyond ASCII passes through unchanged, but for the
                    // C1 controls U+0080-U+009F; U+00A0 is no control.
                    EscapeCase{"Петя \xC2\x98 \xC2\x80\xC2\x9F\xC2\xA0 ~",
                               R"(Петя \x98 \x80\x9f)"
                               "\xC2\xA0 ~",
                               R"(Петя \x98 \x80\x9f)"
                               "\xC2\xA0 ~",
                               "\"Петя \\u0098 \\u0080\\u009f\xC2\xA0 ~\""},
                    // Bytes that are no UTF-8, each escaped: a stray continuation
                    // (a raw CSI of an 8-bit terminal), a cut sequence, an overlong
                    // form, a surrogate, a lead byte past U+10FFFF, a lone lead
                    // at the end. JSON spells them out as text.
                    EscapeCase{"a\x9B"
                               "b\xE2\x82"
                               "c\xC0\xAF"
                               "d\xED\xA0\x80"
                               "e\xF5\x80\x80\x80"
                               "f\xC3",
                               R"(a\x9bb\xe2\x82c\xc0\xafd\xed\xa0\x80e\xf5\x80\x80\x80f\xc3)",
                               R"(a\x9bb\xe2\x82c\xc0\xafd\xed\xa0\x80e\xf5\x80\x80\x80f\xc3)",
                               R"("a\\x9bb\\xe2\\x82c\\xc0\\xafd\\xed\\xa0\\x80e\\xf5\\x80\\x80\\x80f\\xc3")"},
                    // The longest characters stay whole next to a stray byte.
                    EscapeCase{"\xF0\x9F\x98\x80\x80\xE2\x82\xAC", "\xF0\x9F\x98\x80\\x80\xE2\x82\xAC",
                               "\xF0\x9F\x98\x80\\x80\xE2\x82\xAC", "\"\xF0\x9F\x98\x80\\\\x80\xE2\x82\xAC\""}));

// Any two bytes before the tail of a three-byte character, so that every
// lead byte meets every follower: no form lets a control or a byte that is
// no UTF-8 through raw.
TEST(EscapeRuleTest, NoTwoBytesGoOutRaw) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string text =
                std::string("x") + static_cast<char>(first) + static_cast<char>(second) + "\x82\xAC";
            std::string message, tsv, json;
            AppendControlEscaped(message, text);
            AppendTsvEscaped(tsv, text);
            AppendJsonString(json, text);
            for (const std::string* out : {&message, &tsv, &json})
                ASSERT_TRUE(test::ShowsNoRawControl(*out) && out->find('\t') == std::string::npos &&
                            out->find('\n') == std::string::npos)
                    << testing::PrintToString(text) << " gave " << testing::PrintToString(*out);
        }
    }
}

TEST(TsvCellTest, DecodesWindows1251ThenEscapes) {
    std::string out;
    AppendTsvCell(out, "\xCF\xE5\xF2\xFF\t\x98\\");
    EXPECT_EQ(out, "Петя\\t\\x98\\\\");
}

// Of the bytes 0x80-0x9F only 0x98 decodes to a C1 control, and only it is
// escaped; the others are letters and marks (Ђ, „, №) and come out as UTF-8.
TEST(TsvCellTest, EscapesOnlyTheC1Control) {
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        std::string out;
        AppendTsvCell(out, std::string(1, static_cast<char>(byte)));
        if (byte == 0x98) {
            EXPECT_EQ(out, "\\x98");
        } else {
            EXPECT_EQ(out, Cp1251ToUtf8(std::string(1, static_cast<char>(byte)))) << byte;
            EXPECT_NE(static_cast<unsigned char>(out[0]), 0xC2) << byte;  // U+0080-U+00BF
        }
    }
    std::string out;
    AppendTsvCell(out, "\x88\x96\xB9");
    EXPECT_EQ(out, "€–№");
}

// Every byte at every place in a word of eight, inside plain text: the
// escape is the same as that of the byte alone with the plain text around it.
TEST(TsvCellTest, EveryByteAtEveryPlace) {
    const std::string plain = "abcdefghijklmnopqrstuvwxyz";
    for (int byte = 0; byte < 256; ++byte) {
        std::string alone;
        AppendTsvCell(alone, std::string(1, static_cast<char>(byte)));
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            EXPECT_EQ(alone, std::string(1, static_cast<char>(byte)));
        } else {
            EXPECT_NE(alone, std::string(1, static_cast<char>(byte))) << byte;  // escaped or converted
        }
        for (std::size_t at = 0; at < 17; ++at) {
            std::string text = plain;
            text.insert(at, 1, static_cast<char>(byte));
            std::string out;
            AppendTsvCell(out, text);
            ASSERT_EQ(out, plain.substr(0, at) + alone + plain.substr(at)) << "byte " << byte << " at " << at;
        }
    }
}

}  // namespace
}  // namespace qev::cli
