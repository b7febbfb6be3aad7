#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace lumbrisk {

// Writes `content` to a temporary file beside `target`, flushes it to disk
// and renames it over `target`, so readers see the old file or the new one,
// never half of one. `ownerOnly` gives the file mode 0600. Throws
// std::runtime_error with a readable message on failure; the target is then
// untouched.
void writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         bool ownerOnly = false);

// writeFileAtomically for content made piece by piece (a backup of the whole
// store): the pieces go to a temporary file beside `target`, and commit()
// flushes it to disk and renames it over `target`. A writer destroyed
// without a commit, or whose commit failed, removes its temporary file and
// leaves `target` as it was. Throws std::runtime_error with a readable
// message on failure.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target, bool ownerOnly = false);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    void _abandon();

    std::filesystem::path _target;
    std::filesystem::path _folder;
    std::filesystem::path _temporary;
    int _fd = -1;
};

// Removes the temporary files the writers above leave in `folder` when the
// process dies mid-write (".settings.json.tmp123"): call at start-up, before
// anything of this program writes there. With `isOurName`, only those whose
// target's file name it accepts go, for a folder the user keeps files of
// their own in. Other files, folders and links stay; errors are ignored.
void removeStaleTemporaryFiles(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view)>& isOurName = {});

// Creates `folder` with any missing parents and makes `folder` itself
// owner-only (0700), also when it existed before. Parents keep their modes.
// Throws std::filesystem::filesystem_error on failure.
void createPrivateDirectories(const std::filesystem::path& folder);

}  // namespace lumbrisk
