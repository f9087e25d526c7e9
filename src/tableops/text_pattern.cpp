/*
 * Finds a pattern in a text without regard to the case of ASCII letters. The constructor folds the
 * pattern and builds its prefix table; FindIn then looks for places where the first and last bytes
 * fit and has MatchesAt check them. A comparison counter shared by both methods decides when
 * FindByPrefixTable takes over the rest of the text. The counter changes even in const calls, so
 * one object must not be searched from two threads at once.
 */
#include "text_pattern.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
// Without SSE2 the block scan is left out and the plain loop at the end of FindIn does all the
// work, with the same results.
#define QEV_TEXT_PATTERN_SSE2 1
#endif

namespace qev {
namespace {

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Candidate checks may cost this many comparisons per byte passed (plus one
// pattern length) before the search falls back to the prefix table.
constexpr std::uint64_t kChecksPerByte = 2;

}  // namespace

TextPattern::TextPattern(std::string_view pattern) : folded_(pattern.size()), mask_(pattern.size()) {
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        // 'A' is 0x41 and folds to 0x61, as 'a' does. A byte that is no letter gets mask 0 and
        // must be met exactly.
        mask_[i] = IsAsciiLetter(c) ? 0x20 : 0x00;
        folded_[i] = static_cast<unsigned char>(c | mask_[i]);
    }
    // Folded bytes are equal exactly when the pattern bytes match each other.
    prefix_.assign(pattern.size(), 0);
    // k is the length of the longest border of the prefix before i; on a mismatch it falls back to
    // the next shorter border. For "abab" the table becomes 0, 0, 1, 2.
    for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
        while (k > 0 && folded_[i] != folded_[k]) k = prefix_[k - 1];
        if (folded_[i] == folded_[k]) ++k;
        prefix_[i] = k;
    }
}

bool TextPattern::MatchesAt(const unsigned char* at) const {
    const std::size_t size = folded_.size();
    for (std::size_t i = 0; i < size; ++i) {
        ++comparisons_;
        if ((at[i] | mask_[i]) != folded_[i]) return false;
    }
    return true;
}

std::size_t TextPattern::FindByPrefixTable(std::string_view text, std::size_t from) const {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = folded_.size();
    auto matches = [&](unsigned char byte, std::size_t k) {
        ++comparisons_;
        return (byte | mask_[k]) == folded_[k];
    };
    std::size_t k = 0;  // pattern bytes matched before text byte i
    // The text index never moves back. Each failed comparison shortens k, which grows by at most
    // one per byte, so the whole scan costs at most about two comparisons per byte.
    for (std::size_t i = from; i < text.size(); ++i) {
        while (k > 0 && !matches(t[i], k)) k = prefix_[k - 1];
        if (k == 0 && !matches(t[i], 0)) continue;
        // With a pattern of 3 bytes whose last one matches at i = 5, the occurrence starts at 5 +
        // 1 - 3 = 3.
        if (++k == size) return i + 1 - size;
    }
    return npos;
}

std::size_t TextPattern::FindIn(std::string_view text, std::size_t from) const {
    const std::size_t size = folded_.size();
    // These tests keep their order: the sizes are unsigned, and the subtractions below would wrap
    // if from lay past the end or the pattern were longer than the rest.
    if (from > text.size()) return npos;
    if (size == 0) return from;
    if (text.size() - from < size) return npos;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t last = text.size() - size;  // the last start position
    const std::uint64_t spentBefore = comparisons_;
    // Counts this call's comparisons only, as the counter runs on from call to call. With a
    // 10-byte pattern and 100 bytes passed, up to 2 * 100 + 10 = 210 are allowed.
    auto overBudget = [&](std::size_t at) { return comparisons_ - spentBefore > kChecksPerByte * (at - from) + size; };
    std::size_t i = from;
#ifdef QEV_TEXT_PATTERN_SSE2
    // Sixteen start positions at a time: those whose first and last bytes
    // both match are checked in full.
    const __m128i firstMask = _mm_set1_epi8(static_cast<char>(mask_[0]));
    const __m128i firstByte = _mm_set1_epi8(static_cast<char>(folded_[0]));
    const __m128i lastMask = _mm_set1_epi8(static_cast<char>(mask_[size - 1]));
    const __m128i lastByte = _mm_set1_epi8(static_cast<char>(folded_[size - 1]));
    // All sixteen starts, i to i + 15, must be at most last. The second load then ends at i + 15 +
    // size - 1, still inside the text.
    for (; i + 16 <= last + 1; i += 16) {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + size - 1));
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(firsts, firstMask), firstByte),
                                           _mm_cmpeq_epi8(_mm_or_si128(lasts, lastMask), lastByte));
        // Bit n stands for start i + n. Taking the lowest set bit first yields the earliest
        // occurrence; bits &= bits - 1 clears it for the next round.
        for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
            if (MatchesAt(t + at)) return at;
        }
        // Every candidate of this block has failed and nothing before i matched, so the table
        // search can begin at i with no bytes matched and miss nothing.
        if (overBudget(i)) return FindByPrefixTable(text, i);
    }
#endif
    // Takes the fewer than sixteen starts the blocks leave over, or all of them where there are no
    // blocks.
    for (; i <= last; ++i) {
        if ((t[i] | mask_[0]) != folded_[0] || (t[i + size - 1] | mask_[size - 1]) != folded_[size - 1]) continue;
        if (MatchesAt(t + i)) return i;
        if (overBudget(i)) return FindByPrefixTable(text, i);
    }
    return npos;
}

}  // namespace qev
