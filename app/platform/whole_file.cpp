/*
 * Reads a regular file from front to back and reports failed system calls as a FileReadError
 * carrying the step and the errno value. readWholeFile opens a RegularFileReader, compares its
 * size with the limit, then appends chunks until read returns 0. The reader owns the descriptor
 * and closes it in its destructor, also when an exception ends the read.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumbrisk {
namespace {

[[noreturn]] void fail(FileReadError::Step step, int error, const std::filesystem::path& path) {
    throw FileReadError(step, std::error_code(error, std::generic_category()), path.string());
}

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path) : _path(path) {
    // The status first: opening a named pipe waits for a writer, and opening
    // a device may do anything.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        fail(FileReadError::Step::Open, errno, path);
    }
    if (!S_ISREG(info.st_mode)) {
        fail(FileReadError::Step::NotAFile, S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path);
    }
    // Non-blocking and checked again, in case the path changed in between.
    _fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (_fd < 0) {
        fail(FileReadError::Step::Open, errno, path);
    }
    if (::fstat(_fd, &info) != 0) {
        // Saved first because close may overwrite errno. The descriptor is closed by hand here
        // since a constructor that throws never runs its destructor.
        const int error = errno;
        ::close(_fd);
        fail(FileReadError::Step::Read, error, path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(_fd);
        fail(FileReadError::Step::NotAFile, EINVAL, path);
    }
    _size = static_cast<std::uintmax_t>(info.st_size > 0 ? info.st_size : 0);
}

RegularFileReader::~RegularFileReader() {
    ::close(_fd);
}

std::size_t RegularFileReader::read(char* buffer, std::size_t size) {
    while (true) {
        const ssize_t n = ::read(_fd, buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        // EINTR means a signal arrived before any byte was read, so the call is simply repeated.
        if (errno != EINTR) {
            fail(FileReadError::Step::Read, errno, _path);
        }
    }
}

std::string readWholeFile(const std::filesystem::path& path, std::uintmax_t sizeLimit) {
    RegularFileReader file(path);
    if (file.size() > sizeLimit) {
        fail(FileReadError::Step::TooLarge, EFBIG, path);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(file.size()));
    char buffer[65536];
    while (const std::size_t n = file.read(buffer, sizeof buffer)) {
        text.append(buffer, n);
        // The size at opening is only a snapshot: with a limit of 100, a file of 90 bytes that
        // grows to 120 passes the first check and is refused here.
        if (text.size() > sizeLimit) {
            fail(FileReadError::Step::TooLarge, EFBIG, path);
        }
    }
    return text;
}

}  // namespace lumbrisk
