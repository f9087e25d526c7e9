// An id as a person or a script writes it: a plain decimal number, blanks
// (space, tab) around it allowed, from 0 to 4294967295. What a spreadsheet
// makes of a long number (7.6561198E+16), signs, letters and empty text are
// no id, though the writer's "%u" would read a number from most of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qev::cli {

inline constexpr std::string_view kPlainIdRange = "a decimal number from 0 to 4294967295";

std::optional<std::uint32_t> PlainDecimalId(std::string_view text);

// An ID operand as ban, unban and history take it: digits only, no blank or
// sign; a longer number (a Steam id) stands for its account id, modulo 2^32,
// as the writer reads it.
inline bool IsDecimalIdOperand(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace qev::cli
