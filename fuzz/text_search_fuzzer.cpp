// The search text and the text to search from arbitrary bytes: the first
// byte gives the search text's length, the rest is split there. The prepared
// search must find what the plain definition finds, from every start, and
// its work must stay linear.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text_pattern.h"

namespace {

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t PlainFind(std::string_view text, std::string_view pattern, std::size_t from) {
    for (std::size_t at = from; at + pattern.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < pattern.size() && Fold(text[at + i]) == Fold(pattern[i])) ++i;
        if (i == pattern.size()) return at;
    }
    return qev::TextPattern::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = data[0] < rest.size() ? data[0] : rest.size();
    const std::string_view pattern = rest.substr(0, split), text = rest.substr(split);
    const qev::TextPattern prepared(pattern);
    for (std::size_t from = 0; from <= text.size(); from += 1 + text.size() / 8) {
        const std::uint64_t before = prepared.Comparisons();
        if (prepared.FindIn(text, from) != PlainFind(text, pattern, from)) __builtin_trap();
        if (prepared.Comparisons() - before > 8 * (text.size() + pattern.size()) + 64) __builtin_trap();
    }
    return 0;
}
