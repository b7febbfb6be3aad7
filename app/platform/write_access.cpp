#include "platform/write_access.h"

#include <fcntl.h>
#include <unistd.h>

namespace lumbrisk {

WriteBlock writeBlockFor(const std::filesystem::path& file) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // A journal file beside it is made and removed in the folder.
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        return WriteBlock::folder;
    }
    std::error_code missing;
    if (std::filesystem::exists(file, missing) &&
        faccessat(AT_FDCWD, file.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
        return WriteBlock::file;
    }
    return WriteBlock::none;
}

}  // namespace lumbrisk
