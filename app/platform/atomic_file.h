#pragma once

#include <filesystem>
#include <string_view>

namespace lumbrisk {

// Writes `content` to a temporary file beside `target`, flushes it to disk
// and renames it over `target`, so readers see the old file or the new one,
// never half of one. `ownerOnly` gives the file mode 0600. Throws
// std::runtime_error with a readable message on failure; the target is then
// untouched.
void writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         bool ownerOnly = false);

}  // namespace lumbrisk
