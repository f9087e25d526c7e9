/*
 * Checks the conversions between code page 1251 and Unicode, for whole strings and for single
 * characters.
 */
#include "cp1251.h"

#include <gtest/gtest.h>

namespace qev {
namespace {

TEST(Cp1251, EveryByteMapsToOneCharacterAndBack) {
    std::string all;
    // Includes NUL and the bytes from 0x80 up, so the round trip covers all 256 values.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const auto back = Utf8ToCp1251(Cp1251ToUtf8(all));
    ASSERT_TRUE(back.bytes);
    EXPECT_EQ(*back.bytes, all);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(UnicodeToCp1251(Cp1251ToUnicode(static_cast<unsigned char>(b))), b);
}

TEST(Cp1251, KnownCharacters) {
    EXPECT_EQ(Cp1251ToUnicode(0xC0), U'А');
    EXPECT_EQ(Cp1251ToUnicode(0xFF), U'я');
    EXPECT_EQ(Cp1251ToUnicode(0xA8), U'Ё');
    EXPECT_EQ(Cp1251ToUnicode(0x88), U'€');
    // 0x98 maps to the control character of the same number, so this byte has a counterpart too.
    EXPECT_EQ(Cp1251ToUnicode(0x98), U'\u0098');
    EXPECT_EQ(Cp1251ToUtf8("\xC1\xE0\xED"), "Бан");
}

TEST(Cp1251, RefusesCharactersOutsideTheCodePage) {
    struct Case {
        std::string utf8;
        std::size_t offset;
        char32_t unmapped;  // 0 for bytes that are not UTF-8
    };
    // Offsets count UTF-8 bytes up to the start of the refused character: "Ж" takes two, so the
    // emoji is at 2. The last two are an overlong NUL and a surrogate.
    for (const Case& c :
         {Case{"ab\xE4\xB8\xAD", 2, U'\u4E2D'}, Case{"Ж😀", 2, U'😀'}, Case{"é", 0, U'é'}, Case{"a\xC3", 1, 0},
          Case{"a\x80", 1, 0}, Case{"\xC0\x80", 0, 0}, Case{"\xED\xA0\x80", 0, 0}}) {
        const auto result = Utf8ToCp1251(c.utf8);
        EXPECT_FALSE(result.bytes) << c.utf8;
        EXPECT_EQ(result.errorOffset, c.offset) << c.utf8;
        EXPECT_EQ(result.unmapped, c.unmapped) << c.utf8;
    }
}

}  // namespace
}  // namespace qev
