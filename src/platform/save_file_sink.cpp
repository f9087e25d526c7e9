#include "save_file_sink.h"

namespace qev {

std::optional<QString> SaveFileSink::Open() {
    if (file_.open(QIODevice::WriteOnly)) return std::nullopt;
    return file_.errorString();
}

bool SaveFileSink::Write(std::string_view bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    return size == 0 || file_.write(bytes.data(), size) == size;
}

std::optional<QString> SaveFileSink::Commit() {
    if (file_.commit()) return std::nullopt;
    return file_.errorString();
}

}  // namespace qev
