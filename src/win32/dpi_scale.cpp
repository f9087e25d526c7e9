#include "dpi_scale.h"

namespace qev {

DpiScale ScaleOf(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return DpiScale{dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI};
}

HFONT CreateWindowFont(const DpiScale& scale) {
    LOGFONTW font{};
    font.lfHeight = -scale(11);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

void PlaceAt(HWND child, const DpiScale& scale, int left, int top, int width, int height) {
    SetWindowPos(child, nullptr, scale(left), scale(top), scale(width), scale(height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceAt(HWND child, const DpiScale& scale, const look::PixelRect& place) {
    PlaceAt(child, scale, place.left, place.top, place.width, place.height);
}

}  // namespace qev
