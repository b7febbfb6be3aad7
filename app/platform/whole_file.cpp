#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumbrisk {
namespace {

// Closes the descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() { ::close(_fd); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

[[noreturn]] void fail(FileReadError::Step step, int error, const std::filesystem::path& path) {
    throw FileReadError(step, std::error_code(error, std::generic_category()), path.string());
}

}  // namespace

std::string readWholeFile(const std::filesystem::path& path, std::uintmax_t sizeLimit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(FileReadError::Step::Open, errno, path);
    }
    const FileDescriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        fail(FileReadError::Step::Read, errno, path);
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size > 0 ? info.st_size : 0);
    if (size > sizeLimit) {
        fail(FileReadError::Step::TooLarge, EFBIG, path);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(FileReadError::Step::Read, errno, path);
        }
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > sizeLimit) {
            fail(FileReadError::Step::TooLarge, EFBIG, path);
        }
    }
    return text;
}

}  // namespace lumbrisk
