// Where a qevban command reads and writes: its standard input, output and
// error, passed in so that tests run commands in-process; "-" naming them;
// and the exit statuses.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "ban_file_error.h"
#include "file_io.h"

namespace qev::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNotFound = 1;  // find: no hit; unban: no row of the id
inline constexpr int kExitError = 2;     // usage, file, refused row, purge error

struct Console {
    std::ostream& out;
    std::ostream& err;
    std::istream* in = nullptr;  // standard input; none: "-" reads nothing
};

// "-" as a file operand or OUT: standard input for a file that is read,
// standard output for one that is written. ("./-" names a file called "-".)
inline constexpr std::string_view kStandardStream = "-";
inline bool IsStandardStream(std::string_view path) {
    return path == kStandardStream;
}

// Writes a writer's bytes to a stream (standard output).
class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    bool Write(std::string_view bytes) override {
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out_);
    }

private:
    std::ostream& out_;
};

// Writes "qevban: <message>" as one line on standard error (controls and
// bytes that are no UTF-8 escaped as AppendControlEscaped does) and returns
// kExitError.
int ReportError(Console& console, std::string_view message);
int ReportError(Console& console, const BanFileError& error);
// "qevban: warning: <message>", escaped the same way; the command goes on.
void ReportWarning(Console& console, std::string_view message);

// Collects output text and hands it to the stream in large pieces.
class OutputBuffer {
public:
    explicit OutputBuffer(std::ostream& out) : out_(out) { text_.reserve(kBlock); }
    ~OutputBuffer() { Flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // The text to append to; call Written() after appending.
    std::string& Text() { return text_; }
    void Written() {
        if (text_.size() >= kBlock) Flush();
    }
    void Flush();

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::ostream& out_;
    std::string text_;
};

}  // namespace qev::cli
