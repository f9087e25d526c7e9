/*
 * Turns the text of a time option into a number: a moment in seconds since 1970 or a length in
 * minutes. Both parsers read the text whole or refuse it, so nothing after the number is silently
 * dropped. A refused moment is reported here as an error, while a refused length comes back empty
 * for the caller to handle.
 */
#include "time_options.h"

#include <charconv>
#include <ctime>
#include <string>

namespace qev::cli {
namespace {

// The most minutes a ban log's length (a signed 32-bit number) holds.
constexpr std::int64_t kMostMinutes = 2147483647;

std::optional<BanTime> ParseSeconds(std::string_view text) {
    BanTime seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return seconds;
}

}  // namespace

std::optional<int> ParseNowOption(const Command& command, const CommandArguments& parsed, BanTime& now,
                                  Console& console) {
    now = static_cast<BanTime>(std::time(nullptr));
    const auto text = parsed.Value(kNowOption.name);
    if (!text) return std::nullopt;
    const auto seconds = ParseSeconds(*text);
    if (!seconds)
        return ReportError(console,
                           std::string(command.name) + ": --now needs whole seconds since 1970, not '" + *text + "'");
    now = *seconds;
    return std::nullopt;
}

std::optional<std::int64_t> ParseDurationMinutes(std::string_view text) {
    std::int64_t minutesPerUnit = 1;
    // A last character that is no digit is the unit: "2d" leaves "2" and gives 2 * 1440 = 2880. A
    // lone "h" leaves an empty text, refused below.
    if (!text.empty() && (text.back() < '0' || text.back() > '9')) {
        switch (text.back()) {
            case 'm': minutesPerUnit = 1; break;
            case 'h': minutesPerUnit = 60; break;
            case 'd': minutesPerUnit = 60 * 24; break;
            case 'w': minutesPerUnit = 60 * 24 * 7; break;
            case 'y': minutesPerUnit = 60 * 24 * 365; break;
            default: return std::nullopt;
        }
        text.remove_suffix(1);
    }
    // Digits only: a sign, blanks or a fraction are mistakes in a script.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::int64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Dividing the limit, not multiplying the count, keeps the check itself from overflowing: for
    // weeks it is 2147483647 / 10080 = 213044, so "213045w" is refused.
    if (count <= 0 || count > kMostMinutes / minutesPerUnit) return std::nullopt;
    return count * minutesPerUnit;
}

}  // namespace qev::cli
