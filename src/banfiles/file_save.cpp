/*
 * Walks the path to its folder and name, then leaves the saving to the overload that takes them.
 */
#include "file_save.h"

namespace qev {

std::optional<BanFileError> SaveFile(const std::filesystem::path& target, const ByteWriter& write,
                                     const SaveHooks& hooks) {
    FileInFolder where;
    // A failed walk ends here, before write or any hook has run.
    if (auto error = WalkToFile(target, BanFileError::Kind::CannotWrite, where)) return error;
    return SaveFile(where, PathText(target), write, hooks);
}

}  // namespace qev
