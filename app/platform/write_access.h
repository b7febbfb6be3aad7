#pragma once

#include <filesystem>

namespace lumbrisk {

// What keeps this process from writing `file` and new files beside it:
// nothing, its folder, or the file itself. Asked as the process's effective
// user, as its writes would be; a read-only disk counts. Never throws.
enum class WriteBlock { none, folder, file };
WriteBlock writeBlockFor(const std::filesystem::path& file);

}  // namespace lumbrisk
