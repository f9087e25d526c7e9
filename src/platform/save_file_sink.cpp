#include "save_file_sink.h"

#include <cerrno>
#include <system_error>

namespace qev {

std::optional<QString> SaveFileSink::Open() {
    if (file_.open(QIODevice::WriteOnly)) return std::nullopt;
    return file_.errorString();
}

bool SaveFileSink::Write(std::string_view bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (size == 0) return true;
    errno = 0;
    if (file_.write(bytes.data(), size) == size) return true;
    // A short write (a file size limit, say) leaves Qt without a reason of its
    // own; the system's is still in errno.
    if (errno != 0) systemReason_ = QString::fromStdString(std::generic_category().message(errno));
    return false;
}

QString SaveFileSink::ErrorString() const {
    return systemReason_.isEmpty() ? file_.errorString() : systemReason_;
}

std::optional<QString> SaveFileSink::Commit() {
    // A failed commit closes the file and forgets why the last write failed;
    // flushing first keeps the reason (a full disk, say).
    errno = 0;
    if (!file_.flush()) {
        if (errno != 0 && systemReason_.isEmpty())
            systemReason_ = QString::fromStdString(std::generic_category().message(errno));
        const QString reason = ErrorString();
        file_.cancelWriting();
        return reason;
    }
    if (file_.commit()) return std::nullopt;
    return file_.errorString();
}

}  // namespace qev
