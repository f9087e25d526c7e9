// The words for a system error number, as every failure of the core that a
// system call explains carries them.
#pragma once

#include <string>
#include <system_error>

namespace qev {

// "No such file or directory" for ENOENT: the generic category's message.
inline std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

}  // namespace qev
