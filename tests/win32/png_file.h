// A picture of a window as a PNG file: 24-bit RGB rows, stored (not
// compressed) in the zlib stream, which every reader takes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qev::test {

// rgb: width * height pixels, three bytes each, top row first.
std::string PngBytes(int width, int height, const std::vector<std::uint8_t>& rgb);

// What the screen shows of the window's client area; false when it
// could not be read or written.
bool SaveWindowPicture(HWND window, const std::filesystem::path& path);

}  // namespace qev::test
