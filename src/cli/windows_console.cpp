#include "windows_console.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#endif

namespace qev::cli {

std::size_t WholeUtf8Length(std::string_view text) {
    // A sequence is at most 4 bytes: its lead byte is among the last 3 when
    // it is cut.
    const std::size_t size = text.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if (byte >= 0x80 && byte < 0xC0) continue;  // a continuation byte
        const std::size_t length = byte >= 0xC2 && byte < 0xE0   ? 2
                                   : byte >= 0xE0 && byte < 0xF0 ? 3
                                   : byte >= 0xF0 && byte < 0xF5 ? 4
                                                                 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

#ifdef _WIN32
namespace {

// A stream buffer that writes to a console as UTF-16. A UTF-8 sequence cut
// between two writes waits in the buffer for its end.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(bytes_, bytes_ + sizeof bytes_); }

protected:
    int_type overflow(int_type c) override {
        if (!Send()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Send() ? 0 : -1; }

private:
    // Writes the whole sequences held and keeps a cut one at the front.
    bool Send() {
        const std::string_view held(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        const std::size_t whole = WholeUtf8Length(held);
        const bool written = Write(held.substr(0, whole));
        const std::size_t rest = held.size() - whole;
        std::memmove(bytes_, held.data() + whole, rest);
        setp(bytes_, bytes_ + sizeof bytes_);
        pbump(static_cast<int>(rest));
        return written;
    }
    bool Write(std::string_view utf8) {
        if (utf8.empty()) return true;
        const int count = static_cast<int>(utf8.size());
        std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, nullptr, 0)),
                          L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), count, wide.data(), static_cast<int>(wide.size()));
        for (std::size_t at = 0; at < wide.size();) {
            DWORD done = 0;
            const auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(console_, wide.data() + at, piece, &done, nullptr) || done == 0) return false;
            at += done;
        }
        return true;
    }

    HANDLE console_;
    char bytes_[4096];
};

void UseConsole(std::ostream& stream, DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) return;
    // Kept to the end of the program: the streams flush into it when it exits.
    stream.rdbuf(new ConsoleBuffer(handle));
}

}  // namespace

void WriteConsolesAsUtf16() {
    UseConsole(std::cout, STD_OUTPUT_HANDLE);
    UseConsole(std::cerr, STD_ERROR_HANDLE);
}
#endif

}  // namespace qev::cli
