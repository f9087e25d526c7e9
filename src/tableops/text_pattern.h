// A search text prepared once and looked for in many texts, as Find looks
// for it: ASCII letters match without regard to case; every other byte,
// Cyrillic included, matches only itself.
//
// The work stays linear in the text's length whatever the two hold: a scan
// for the pattern's first and last bytes picks the candidate positions, each
// checked byte by byte; once the checks have cost more than a few times the
// bytes passed (a long pattern of one repeated letter in a cell of that
// letter), the rest of the text is searched by Knuth-Morris-Pratt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qev {

class TextPattern {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    explicit TextPattern(std::string_view pattern);

    std::size_t Size() const { return folded_.size(); }
    // The position of the first occurrence that starts at or after from;
    // npos when there is none. An empty pattern is found at from.
    std::size_t FindIn(std::string_view text, std::size_t from = 0) const;
    bool FoundIn(std::string_view text) const { return FindIn(text) != npos; }

    // Byte comparisons made so far by candidate checks and the fallback,
    // to show that a search did not turn quadratic.
    std::uint64_t Comparisons() const { return comparisons_; }

private:
    bool MatchesAt(const unsigned char* at) const;
    std::size_t FindByPrefixTable(std::string_view text, std::size_t from) const;

    // Text byte t matches pattern byte i when (t | mask_[i]) == folded_[i]:
    // for a letter the mask is 0x20, which maps both of its cases, and no
    // other byte, onto the lower-case letter.
    std::vector<unsigned char> folded_, mask_;
    std::vector<std::size_t> prefix_;  // longest proper border of each prefix
    mutable std::uint64_t comparisons_ = 0;
};

}  // namespace qev
