/*
 * Saves what a window shows on the screen as a PNG, built by hand without an image library.
 * SaveWindowPicture reads the pixels with ReadWindowPicture, has PngBytes encode them and writes
 * the result. The pixels travel as packed RGB rows, top row first, a layout that the reader, the
 * encoder and ScreenPicture::At all depend on. The image data goes in uncompressed, which keeps
 * the encoder down to block headers and checksums.
 */
#include "png_file.h"

#include <array>
#include <fstream>

namespace qev::test {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
    // Built on the first call and kept for later ones.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum also covers the four letters of the kind.
// An empty IEND thus has length 0 and checksum AE 42 60 82.
std::string Chunk(const char* kind, const std::string& data) {
    std::string chunk;
    PutBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(kind, 4) + data;
    chunk += body;
    PutBigEndian(chunk, Crc32(body));
    return chunk;
}

// The zlib stream of raw in stored blocks of at most 65535 bytes.
std::string Stored(const std::string& raw) {
    std::string out = "\x78\x01";
    // Adler-32 of the uncompressed bytes: a is 1 plus their sum, b the sum of all values of a. A
    // single zero byte gives a = 1 and b = 1, written as 00 01 00 01.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    // 70000 bytes become a block of 65535 with flag 0 and one of 4465 with flag 1, the mark of the
    // last block. Testing at the end gives empty input its one final block too.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        out.push_back(at + n == raw.size() ? 1 : 0);
        // Low byte first, then the complement, unlike the big-endian checksum: 4465 is 0x1171 and
        // gives 71 11 8E EE.
        out.push_back(static_cast<char>(n & 0xFF));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(~n & 0xFF));
        out.push_back(static_cast<char>((~n >> 8) & 0xFF));
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    PutBigEndian(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string PngBytes(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB
    std::string raw;
    const auto row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // no filter
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * row, row);
    }
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", Stored(raw)) +
           Chunk("IEND", "");
}

// Copies from the screen, not from the window, so anything lying over the window is in the picture
// as well.
std::optional<ScreenPicture> ReadWindowPicture(HWND window) {
    RECT frame;
    if (!GetClientRect(window, &frame)) return std::nullopt;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&frame), 2);
    ScreenPicture picture;
    picture.width = frame.right - frame.left;
    picture.height = frame.bottom - frame.top;
    const int width = picture.width, height = picture.height;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // The negative height puts the top row first, and 32 bits a pixel leave no padding between
    // rows.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != FALSE;
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    // Must run while the bitmap exists, because bits points into its memory. Blue comes first
    // there, so the outer two bytes change places.
    for (std::size_t i = 0; copied && i < static_cast<std::size_t>(width) * height; ++i) {
        picture.rgb[3 * i] = bgra[4 * i + 2];
        picture.rgb[3 * i + 1] = bgra[4 * i + 1];
        picture.rgb[3 * i + 2] = bgra[4 * i];
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied) return std::nullopt;
    return picture;
}

// Needs x and y inside the picture, as nothing is checked. At width 10, pixel (2, 1) starts at 3 *
// (1 * 10 + 2) = 36.
COLORREF ScreenPicture::At(int x, int y) const {
    const std::size_t i =
        3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
}

bool SaveWindowPicture(HWND window, const std::filesystem::path& path) {
    const auto picture = ReadWindowPicture(window);
    if (!picture) return false;
    const std::string png = PngBytes(picture->width, picture->height, picture->rgb);
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // A path that cannot be opened leaves the stream failed, and the result is false.
    return static_cast<bool>(out);
}

}  // namespace qev::test
