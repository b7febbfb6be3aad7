/*
 * Replaces a file in one step by writing a temporary beside it, syncing that and renaming it over
 * the target. An open descriptor marks a writer as usable: it takes any number of writes and then
 * one commit, and after a commit or a failure further calls throw std::logic_error. The start-up
 * cleaner recognises leftovers by the name pattern the writer's constructor builds, so the two
 * must change together.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace lumbrisk {
namespace {

// Reads errno, so clean-up between the failed call and this one must preserve it.
[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(errno));
}

// The target's file name when `name` is ".<target name>.tmp<digits>", the
// temporary name below.
std::optional<std::string_view> temporaryTarget(std::string_view name) {
    // Searching from the end allows targets that contain ".tmp" themselves: ".a.tmp.tmp7" gives
    // "a.tmp".
    const auto mark = name.rfind(".tmp");
    if (name.size() < 2 || name[0] != '.' || mark == std::string_view::npos || mark < 2 ||
        mark + 4 == name.size()) {
        return std::nullopt;
    }
    for (std::size_t i = mark + 4; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return std::nullopt;
        }
    }
    // A view into `name`, so the caller's string must outlive it.
    return name.substr(1, mark - 1);
}

}  // namespace

void removeStaleTemporaryFiles(const std::filesystem::path& folder,
                               const std::function<bool(std::string_view)>& isOurName) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        // is_regular_file follows links, so links need their own test.
        if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        const auto target = temporaryTarget(name);
        if (target && (!isOurName || isOurName(*target))) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

void createPrivateDirectories(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // Needed for a folder that already existed, whose mode create_directories leaves alone.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target, bool ownerOnly)
    : _target(target),
      _folder(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path()) {
    std::random_device random;
    _temporary = _folder / ("." + target.filename().string() + ".tmp" + std::to_string(random()));
    // O_EXCL makes an existing file of that name an error instead of overwriting it.
    _fd = ::open(_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 ownerOnly ? 0600 : 0644);
    if (_fd < 0) {
        fail("Could not create", _temporary);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    _abandon();
}

void AtomicFileWriter::_abandon() {
    if (_fd >= 0) {
        // close and unlink may change errno, which callers report afterwards through fail().
        const int saved = errno;
        ::close(_fd);
        ::unlink(_temporary.c_str());
        _fd = -1;
        errno = saved;
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (_fd < 0) {
        throw std::logic_error("The file was already committed or abandoned.");
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            _abandon();
            fail("Could not write", _temporary);
        }
        // A write may take fewer bytes than asked: if 4096 of 10000 go, the loop continues with
        // the remaining 5904.
        written += static_cast<std::size_t>(n);
    }
}

void AtomicFileWriter::commit() {
    if (_fd < 0) {
        throw std::logic_error("The file was already committed or abandoned.");
    }
    // Must precede the rename, or a crash could leave the target's name on incomplete data.
    if (::fsync(_fd) != 0) {
        _abandon();
        fail("Could not flush", _temporary);
    }
    ::close(_fd);
    // The destructor now does nothing, so a failed rename removes the temporary itself.
    _fd = -1;
    if (::rename(_temporary.c_str(), _target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(_temporary.c_str());
        errno = saved;
        fail("Could not replace", _target);
    }
    // Make the rename itself durable.
    const int dir = ::open(_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced here, so failing to open the folder is not reported.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view content,
                         bool ownerOnly) {
    // If write or commit throws, the destructor removes any temporary still open.
    AtomicFileWriter writer(target, ownerOnly);
    writer.write(content);
    writer.commit();
}

}  // namespace lumbrisk
