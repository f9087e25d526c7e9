// Captions that fit their buttons: a caption wider than its button leaves
// at the window's font gets a narrower, then a smaller font, as the Qt
// window does; and the search box's own undo and redo of its text.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "dpi_scale.h"

namespace qev {

// Whether button's caption, in font, fits between its edges beside a glyph
// of glyphWidth pixels (0: none), at scale.
bool CaptionFits(HWND button, HFONT font, int glyphWidth, const DpiScale& scale);

// A font for button in which its caption fits, made from the window's font
// at scale; nullptr when the window's font fits already. The caller deletes it.
HFONT FittingFont(HWND button, const DpiScale& scale, int glyphWidth);

// An edit box keeps one undo step of its text; an undo of it is the redo.
class TextUndo {
public:
    void Undo(HWND edit);
    // Redoes the last Undo while the text is still what it left.
    void Redo(HWND edit);

private:
    std::optional<std::wstring> undone_;  // the text the last Undo left
};

}  // namespace qev
