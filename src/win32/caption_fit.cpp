#include "caption_fit.h"

#include "window_text.h"

namespace qev {
namespace {

// The window's font at scale, squeezed to stretch percent of its width and
// height pixels high (at 96 DPI, before the scale).
HFONT SqueezedFont(const DpiScale& scale, int stretch, int height) {
    HFONT base = CreateWindowFont(scale);
    LOGFONTW font{};
    GetObjectW(base, sizeof font, &font);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, base);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(base);
    font.lfHeight = -scale(height);
    font.lfWidth = MulDiv(metrics.tmAveCharWidth, stretch * height, 100 * 11);
    return CreateFontIndirectW(&font);
}

}  // namespace

bool CaptionFits(HWND button, HFONT font, int glyphWidth, const DpiScale& scale) {
    const std::wstring caption = WindowText(button);
    RECT client{};
    GetClientRect(button, &client);
    // The button's frame and the text's margins take 3 pixels a side, at 96
    // DPI, and the glyph its width and a gap.
    const int room = client.right - 2 * scale(3) - (glyphWidth > 0 ? glyphWidth + scale(look::kGlyphGap) : 0);
    HDC dc = GetDC(button);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(button, dc);
    return size.cx <= room;
}

HFONT FittingFont(HWND button, const DpiScale& scale, int glyphWidth) {
    HFONT font = CreateWindowFont(scale);
    const bool fits = CaptionFits(button, font, glyphWidth, scale);
    DeleteObject(font);
    if (fits) return nullptr;
    // Narrower first (as Qt's semi-condensed and condensed), then smaller.
    for (const int stretch : {87, 75}) {
        font = SqueezedFont(scale, stretch, 11);
        if (CaptionFits(button, font, glyphWidth, scale)) return font;
        DeleteObject(font);
    }
    for (int height = 10;; --height) {
        font = SqueezedFont(scale, 75, height);
        if (height <= 6 || CaptionFits(button, font, glyphWidth, scale)) return font;
        DeleteObject(font);
    }
}

void TextUndo::Undo(HWND edit) {
    if (!SendMessageW(edit, EM_CANUNDO, 0, 0)) return;
    SendMessageW(edit, EM_UNDO, 0, 0);
    undone_ = WindowText(edit);
}

void TextUndo::Redo(HWND edit) {
    if (!undone_ || *undone_ != WindowText(edit)) return;
    SendMessageW(edit, EM_UNDO, 0, 0);
    undone_.reset();
}

}  // namespace qev
