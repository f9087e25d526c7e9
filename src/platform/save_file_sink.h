// A ByteSink over QSaveFile: the bytes go to a temporary file beside the
// target, which replaces the target (keeping its permissions) only on Commit.
#pragma once

#include <QSaveFile>
#include <QString>
#include <optional>

#include "file_io.h"

namespace qev {

class SaveFileSink : public ByteSink {
public:
    explicit SaveFileSink(const QString& path) : file_(path) {}

    // The reason when the temporary file cannot be created.
    std::optional<QString> Open();
    bool Write(std::string_view bytes) override;
    // Replaces the target; the reason when that fails.
    std::optional<QString> Commit();
    // Drops the temporary file; the target stays as it was.
    void Cancel() { file_.cancelWriting(); }
    // Why the last write or flush failed.
    QString ErrorString() const;

private:
    QSaveFile file_;
    QString systemReason_;  // the system's reason for a failed write
};

}  // namespace qev
