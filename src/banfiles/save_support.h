// What both platforms' saves share: the error value of a failed write, and
// running a writer into a sink whose system error explains a refusal.
#pragma once

#include <string>

#include "ban_file_error.h"
#include "errno_text.h"
#include "file_save.h"

namespace qev::save {

inline BanFileError WriteError(const std::string& shown, std::string reason) {
    BanFileError e;
    e.kind = BanFileError::Kind::CannotWrite;
    e.path = shown;
    e.reason = std::move(reason);
    return e;
}

// Runs the writer; a write the system refused says why through errno.
template <typename Sink>
std::optional<BanFileError> WriteAll(const ByteWriter& write, Sink& sink, const std::string& shown) {
    auto error = write(sink);
    if (!error) return std::nullopt;
    if (error->kind == BanFileError::Kind::CannotWrite && sink.error != 0) error->reason = ErrnoText(sink.error);
    if (error->path.empty()) error->path = shown;
    return error;
}

}  // namespace qev::save
