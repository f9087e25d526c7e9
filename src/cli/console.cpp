/*
 * Builds each diagnostic as one complete escaped line before writing and flushing it, and passes
 * collected output text on to its stream.
 */
#include "console.h"

#include "escape.h"

namespace qev::cli {

int ReportError(Console& console, std::string_view message) {
    std::string line = "qevban: ";
    AppendControlEscaped(line, message);
    line += '\n';
    console.err << line << std::flush;
    return kExitError;
}

void ReportWarning(Console& console, std::string_view message) {
    std::string line = "qevban: warning: ";
    AppendControlEscaped(line, message);
    line += '\n';
    console.err << line << std::flush;
}

int ReportError(Console& console, const BanFileError& error) {
    return ReportError(console, error.Message());
}

// The text is cleared whether or not the write succeeds; a failure shows only in the stream's
// state.
void OutputBuffer::Flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

}  // namespace qev::cli
