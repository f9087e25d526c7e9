// qevban's text is UTF-8. A Windows console shows bytes in its own code page
// (866 for Russian), so text for a console goes to it as UTF-16 through
// WriteConsoleW instead; a file or a pipe still gets the UTF-8 bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace qev::cli {

// The length of the longest start of text that does not end inside a UTF-8
// sequence: a lead byte near the end whose continuation bytes have not all
// come yet is left for the next piece. Bytes that can start no sequence end
// nothing early.
std::size_t WholeUtf8Length(std::string_view text);

#ifdef _WIN32
// Sends std::cout and std::cerr through WriteConsoleW where they are
// consoles; leaves them as they are where they are files or pipes. Call once
// at start, before anything is written.
void WriteConsolesAsUtf16();
#endif

}  // namespace qev::cli
