/*
 * Reads a file to its end with POSIX calls, closing the descriptor on success and on a read error.
 */
#include "tokens/token_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lumbrisk {

std::string readTokenFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("Could not open " + path.string() + ": " + std::strerror(errno));
    }
    std::string text;
    char buffer[65536];
    while (true) {
        // A read may return fewer bytes than asked for; only 0 means the end.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is repeated.
            if (errno == EINTR) {
                continue;
            }
            // Kept because close may change errno.
            const int saved = errno;
            ::close(fd);
            throw std::runtime_error("Could not read " + path.string() + ": " +
                                     std::strerror(saved));
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace lumbrisk
