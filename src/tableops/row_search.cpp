#include "row_search.h"

#include <array>
#include <cstring>

namespace qev {
namespace {

constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

bool HasAsciiLetter(std::string_view s) {
    for (char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

bool FoldedEqual(const unsigned char* a, const unsigned char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (kFold[a[i]] != kFold[b[i]]) return false;
    return true;
}

}  // namespace

bool ContainsText(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return true;
    if (text.size() < pattern.size()) return false;
    // Without letters, folding changes nothing: the plain byte search is exact.
    if (!HasAsciiLetter(pattern)) return text.find(pattern) != std::string_view::npos;

    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    const unsigned char first = kFold[p[0]];
    const std::size_t last = text.size() - pattern.size();
    for (std::size_t i = 0; i <= last; ++i) {
        if (kFold[t[i]] == first && FoldedEqual(t + i + 1, p + 1, pattern.size() - 1)) return true;
    }
    return false;
}

std::optional<SearchHit> RowSearch::SearchRows(const BanTable& table, bool resume) {
    int row = resume ? FoundRow : 0;
    int column = resume ? FoundColumn + 1 : 0;
    if (row < 0) row = 0, column = 0;  // a stored position never goes below the first cell
    for (; row < table.ItemsCount(); ++row, column = 0) {
        const BanRow& r = table.Item(row);
        if (column <= 0) {
            if (ContainsText(r.Caption(), SearchText)) {
                FoundRow = row;
                FoundColumn = 0;
                return SearchHit{row, 0};
            }
            column = 1;
        }
        for (; column <= r.SubItemsCount(); ++column) {
            if (ContainsText(r.SubItems()[static_cast<std::size_t>(column - 1)], SearchText)) {
                FoundRow = row;
                FoundColumn = column;
                return SearchHit{row, column};
            }
        }
    }
    return std::nullopt;
}

RowSearch::Result RowSearch::Outcome(std::optional<SearchHit> hit) const {
    if (!hit) return {Outcome::NotFound, {}};
    return {Outcome::Hit, *hit};
}

RowSearch::Result RowSearch::Find(const BanTable& table, std::string_view boxText) {
    if (boxText.empty()) return {};
    SearchText = std::string(boxText);
    FoundRow = 0;
    FoundColumn = 0;
    return Outcome(SearchRows(table, false));
}

RowSearch::Result RowSearch::Next(const BanTable& table, std::string_view currentPath) {
    if (currentPath.empty() || SearchText.empty()) return {};
    return Outcome(SearchRows(table, true));
}

}  // namespace qev
