#include "row_search.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qev {
namespace {

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A pattern prepared for folded comparison: a text byte t matches pattern
// byte i when (t | mask[i]) == folded[i]. For a letter the mask is 0x20,
// which maps both cases onto the lower-case letter and no other byte there;
// every other byte must match exactly.
class FoldedPattern {
public:
    explicit FoldedPattern(std::string_view pattern) : size_(pattern.size()) {
        folded_.resize(size_);
        mask_.resize(size_);
        for (std::size_t i = 0; i < size_; ++i) {
            const auto c = static_cast<unsigned char>(pattern[i]);
            mask_[i] = IsAsciiLetter(c) ? 0x20 : 0x00;
            folded_[i] = static_cast<unsigned char>(c | mask_[i]);
        }
        firstWord_ = 0x0101010101010101ull * folded_[0];
        firstMask_ = 0x0101010101010101ull * mask_[0];
    }

    bool FoundIn(std::string_view text) const {
        if (text.size() < size_) return false;
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t last = text.size() - size_;  // the last start position
        std::size_t i = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight start positions at a time: flag the bytes that match the
            // pattern's first byte, then check each flagged position.
            constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
            for (; i + 8 <= last + 1; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, t + i, 8);
                word = (word | firstMask_) ^ firstWord_;
                for (std::uint64_t zero = (word - kOnes) & ~word & kHighs; zero != 0; zero &= zero - 1)
                    if (MatchesAt(t + i + static_cast<std::size_t>(std::countr_zero(zero) / 8))) return true;
            }
        }
        for (; i <= last; ++i)
            if (MatchesAt(t + i)) return true;
        return false;
    }

private:
    bool MatchesAt(const unsigned char* t) const {
        for (std::size_t i = 0; i < size_; ++i)
            if ((t[i] | mask_[i]) != folded_[i]) return false;
        return true;
    }

    std::size_t size_;
    std::vector<unsigned char> folded_, mask_;
    std::uint64_t firstWord_ = 0, firstMask_ = 0;
};

bool HasAsciiLetter(std::string_view s) {
    for (char c : s)
        if (IsAsciiLetter(static_cast<unsigned char>(c))) return true;
    return false;
}

// Whether the prepared pattern occurs in text; exact search when the pattern
// has no letter, since folding then changes nothing.
bool Contains(std::string_view text, std::string_view pattern, const FoldedPattern* folded) {
    if (pattern.empty()) return true;
    if (folded == nullptr) return text.find(pattern) != std::string_view::npos;
    return folded->FoundIn(text);
}

}  // namespace

bool ContainsText(std::string_view text, std::string_view pattern) {
    if (pattern.empty() || !HasAsciiLetter(pattern)) return Contains(text, pattern, nullptr);
    const FoldedPattern folded(pattern);
    return Contains(text, pattern, &folded);
}

std::optional<SearchHit> RowSearch::SearchRows(const BanTable& table, bool resume) {
    int row = resume ? FoundRow : 0;
    int column = resume ? FoundColumn + 1 : 0;
    if (row < 0) row = 0, column = 0;  // a stored position never goes below the first cell
    std::optional<FoldedPattern> folded;
    if (HasAsciiLetter(SearchText)) folded.emplace(SearchText);
    const FoldedPattern* pattern = folded ? &*folded : nullptr;
    for (; row < table.ItemsCount(); ++row, column = 0) {
        const BanRow& r = table.Item(row);
        if (column <= 0) {
            if (Contains(r.Caption(), SearchText, pattern)) {
                FoundRow = row;
                FoundColumn = 0;
                return SearchHit{row, 0};
            }
            column = 1;
        }
        for (; column <= r.SubItemsCount(); ++column) {
            if (Contains(r.Cell(column), SearchText, pattern)) {
                FoundRow = row;
                FoundColumn = column;
                return SearchHit{row, column};
            }
        }
    }
    return std::nullopt;
}

RowSearch::Result RowSearch::ResultOf(std::optional<SearchHit> hit) const {
    if (!hit) return {Outcome::NotFound, {}};
    return {Outcome::Hit, *hit};
}

RowSearch::Result RowSearch::Find(const BanTable& table, std::string_view boxText) {
    if (boxText.empty()) return {};
    SearchText = std::string(boxText);
    FoundRow = 0;
    FoundColumn = 0;
    return ResultOf(SearchRows(table, false));
}

RowSearch::Result RowSearch::Next(const BanTable& table, std::string_view currentPath) {
    if (currentPath.empty() || SearchText.empty()) return {};
    return ResultOf(SearchRows(table, true));
}

}  // namespace qev
