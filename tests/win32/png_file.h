// A picture of a window as a PNG file: 24-bit RGB rows, stored (not
// compressed) in the zlib stream, which every reader takes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qev::test {

// rgb: width * height pixels, three bytes each, top row first.
std::string PngBytes(int width, int height, const std::vector<std::uint8_t>& rgb);

// What the screen shows of a window's client area, as 24-bit RGB.
struct ScreenPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // width * height pixels, top row first
    COLORREF At(int x, int y) const;
};

// Reads the screen, so a window covered by another shows the other; none
// when the screen could not be read.
std::optional<ScreenPicture> ReadWindowPicture(HWND window);

// What the screen shows of the window's client area; false when it
// could not be read or written.
bool SaveWindowPicture(HWND window, const std::filesystem::path& path);

}  // namespace qev::test
