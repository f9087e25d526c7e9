// The texts of the editor dialog's boxes. An edit control measures its whole
// text, glyph by glyph, whenever the text is set, its font changes or it is
// drawn: under Wine about half a microsecond a character, seconds for a cell
// of megabytes. A text longer than kMostBoxCharacters is therefore given to
// its box only when the box first takes the focus; until then the box shows
// its beginning and an ellipsis, and the row's own text stands for what the
// box holds.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev {

inline constexpr std::size_t kMostBoxCharacters = 256 * 1024;

class BoxTexts {
public:
    // Gives box the text of bytes (Windows-1251), or only its beginning
    // while the rest waits for the focus.
    void Set(HWND box, std::string_view bytes);
    // The box took the focus (EN_SETFOCUS): a text that waits goes in whole.
    void Focused(HWND box);
    // The box's text changed (EN_CHANGE): unless Set or Focused changed it,
    // what it shows is its own now, and a text that waited is dropped.
    void Changed(HWND box);
    // What box holds (Windows-1251): the text that waits, else the box's
    // text; nothing when the box holds a character without a byte.
    std::optional<std::string> Bytes(HWND box) const;
    // Whether box shows only the beginning of its text.
    bool Waiting(HWND box) const;

private:
    struct Waiter {
        HWND box;
        std::string bytes;
    };
    // The index of box's waiting text; waiting_.size() when none waits.
    std::size_t Find(HWND box) const;
    void Drop(HWND box);
    void Put(HWND box, const std::wstring& text);

    std::vector<Waiter> waiting_;
    HWND putting_ = nullptr;  // the box whose text is being set here
};

}  // namespace qev
