/*
 * Trims spaces and tabs around the text and accepts the rest only if it is digits alone that fit
 * 32 bits.
 */
#include "plain_id.h"

#include <charconv>

namespace qev::cli {

std::optional<std::uint32_t> PlainDecimalId(std::string_view text) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
    if (text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // 4294967296 passes the digit test but overflows, so from_chars sets error and no id is
    // returned.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return id;
}

}  // namespace qev::cli
