// What both platforms' saves share: the error value of a failed write, and
// running a writer into a sink whose system error explains a refusal.
#pragma once

#include <string>

#include "ban_file_error.h"
#include "errno_text.h"
#include "file_save.h"

namespace qev::save {

inline BanFileError WriteError(const std::string& shown, ErrorReason reason) {
    return BanFileError::Failed(BanFileError::Kind::CannotWrite, shown, std::move(reason));
}

inline BanFileError WriteError(const std::string& shown, Reason reason) {
    return WriteError(shown, Because(reason));
}

// Runs the writer; a write the system refused says why through errno.
template <typename Sink>
std::optional<BanFileError> WriteAll(const ByteWriter& write, Sink& sink, const std::string& shown) {
    auto error = write(sink);
    if (!error) return std::nullopt;
    if (error->kind == BanFileError::Kind::CannotWrite && sink.error != 0) error->reason = SystemError(sink.error);
    if (error->path.empty()) error->path = shown;
    return error;
}

}  // namespace qev::save
