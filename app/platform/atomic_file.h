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

// Removes the temporary files writeFileAtomically leaves in `folder` when the
// process dies mid-write (".settings.json.tmp123"): call at start-up, before
// anything of this program writes there. Other files stay; errors are ignored.
void removeStaleTemporaryFiles(const std::filesystem::path& folder);

// Creates `folder` with any missing parents and makes `folder` itself
// owner-only (0700), also when it existed before. Parents keep their modes.
// Throws std::filesystem::filesystem_error on failure.
void createPrivateDirectories(const std::filesystem::path& folder);

}  // namespace lumbrisk
