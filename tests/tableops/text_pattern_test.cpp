#include "text_pattern.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qev {
namespace {

// The plain definition: every start position, every byte, letters folded.
std::size_t ReferenceFind(std::string_view text, std::string_view pattern, std::size_t from) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t at = from; at + pattern.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < pattern.size() && fold(text[at + i]) == fold(pattern[i])) ++i;
        if (i == pattern.size()) return at;
    }
    return TextPattern::npos;
}

TEST(TextPattern, FindsWhatThePlainDefinitionFinds) {
    // Few distinct bytes make long partial matches, which drive the search
    // into its fallback; '[' and '{' are the bytes next to the letters.
    const std::string alphabets[] = {"aA", "abAB", "ab[{", "a\xE0\xC0", "xy0"};
    std::mt19937 random(7);
    for (const std::string& alphabet : alphabets) {
        for (int round = 0; round < 400; ++round) {
            auto make = [&](std::size_t length) {
                std::string s(length, ' ');
                for (char& c : s) c = alphabet[random() % alphabet.size()];
                return s;
            };
            const std::string text = make(random() % 200);
            const std::string pattern = make(random() % 12);
            const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
            const TextPattern prepared(pattern);
            ASSERT_EQ(prepared.FindIn(text, from), ReferenceFind(text, pattern, from))
                << "text '" << text << "' pattern '" << pattern << "' from " << from;
        }
    }
}

TEST(TextPattern, EdgeCases) {
    EXPECT_EQ(TextPattern("").FindIn("abc", 2), 2u);
    EXPECT_EQ(TextPattern("").FindIn("abc", 4), TextPattern::npos);
    EXPECT_EQ(TextPattern("C").FindIn("abc"), 2u);
    EXPECT_EQ(TextPattern("abc").FindIn("ab"), TextPattern::npos);
    // A hit in the last sixteen bytes, past the wide scan.
    const std::string text = std::string(40, '.') + "Needle";
    EXPECT_EQ(TextPattern("nEEDLE").FindIn(text), 40u);
    EXPECT_EQ(TextPattern(std::string_view("a\0b", 3)).FindIn(std::string_view("xa\0B", 4)), 1u);
}

// A long pattern of one repeated byte against a long text of it: checking
// every candidate in full costs text times pattern comparisons.
TEST(TextPattern, WorstCaseWorkStaysLinear) {
    struct Case {
        std::string text, pattern;
        std::size_t found;
    };
    const std::size_t n = 200000, m = 2000;
    const std::string half(m / 2, 'a');
    const Case cases[] = {
        {std::string(n, 'a'), half + "b" + half, TextPattern::npos},                                // letters
        {std::string(n, '1'), std::string(m, '1') + "2" + std::string(m, '1'), TextPattern::npos},  // no letter
        {std::string(n, 'A') + "B" + half, half + "b" + half, n - m / 2},  // hit at the very end
        {std::string(n, 'a'), std::string(m - 1, 'a') + "b", TextPattern::npos},
    };
    for (const Case& c : cases) {
        const TextPattern pattern(c.pattern);
        EXPECT_EQ(pattern.FindIn(c.text), c.found);
        EXPECT_LE(pattern.Comparisons(), 8 * (c.text.size() + c.pattern.size())) << c.pattern.substr(0, 3);
    }
}

}  // namespace
}  // namespace qev
