// The windows' sizes are given in pixels at 96 DPI; DpiScale turns them into
// pixels of the monitor a window is on (per-monitor DPI awareness).
#pragma once

#include <windows.h>

#include "window_layout.h"

namespace qev {

struct DpiScale {
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    // px96 pixels at 96 DPI in pixels at this DPI.
    int operator()(int px96) const { return MulDiv(px96, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }
    // The other way: pixels at this DPI as pixels at 96 DPI.
    int To96(int px) const { return MulDiv(px, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi)); }
    RECT Rect(int left, int top, int width, int height) const {
        return {(*this)(left), (*this)(top), (*this)(left) + (*this)(width), (*this)(top) + (*this)(height)};
    }
};

// The DPI of the monitor the window is on (96 without a window).
DpiScale ScaleOf(HWND window);

// The windows' font at scale: "MS Sans Serif", 11 pixels high at 96 DPI
// (8 points). The caller deletes it.
HFONT CreateWindowFont(const DpiScale& scale);

// Places child at the rectangle of 96-DPI pixels, at scale.
void PlaceAt(HWND child, const DpiScale& scale, int left, int top, int width, int height);
void PlaceAt(HWND child, const DpiScale& scale, const look::PixelRect& place);

}  // namespace qev
