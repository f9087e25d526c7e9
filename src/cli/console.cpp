#include "console.h"

namespace qev::cli {

int ReportError(Console& console, std::string_view message) {
    std::string line = "qevban: ";
    for (char c : message) {
        switch (c) {
            case '\n': line += "\\n"; break;
            case '\r': line += "\\r"; break;
            case '\0': line += "\\0"; break;
            default: line += c;
        }
    }
    line += '\n';
    console.err << line << std::flush;
    return kExitError;
}

int ReportError(Console& console, const BanFileError& error) {
    return ReportError(console, error.Message());
}

void OutputBuffer::Flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

}  // namespace qev::cli
