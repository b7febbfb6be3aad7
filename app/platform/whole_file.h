#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

namespace lumbrisk {

// Why readWholeFile failed: the step and the system's reason. Callers word
// the message their users see.
class FileReadError : public std::system_error {
public:
    // NotAFile: a folder, named pipe, device or socket, refused from its
    // status before anything opened it.
    enum class Step { Open, Read, TooLarge, NotAFile };

    FileReadError(Step step, std::error_code code, const std::string& what)
        : std::system_error(code, what), _step(step) {}

    Step step() const noexcept { return _step; }

private:
    Step _step;
};

// A regular file open for reading, front to back. Whatever else lies at the
// path (a folder, a named pipe, a device) is refused from its status before
// it is opened, and checked again on the opened descriptor, so neither the
// open nor a read can block on it. Throws FileReadError.
class RegularFileReader {
public:
    explicit RegularFileReader(const std::filesystem::path& path);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // The size when it was opened.
    std::uintmax_t size() const { return _size; }
    // Up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t read(char* buffer, std::size_t size);

private:
    std::filesystem::path _path;
    int _fd = -1;
    std::uintmax_t _size = 0;
};

// The whole content of `path`, a regular file (as RegularFileReader). A file larger than
// `sizeLimit` bytes is refused before anything is read (and also when it grew past the limit while
// being read). Throws FileReadError.
std::string readWholeFile(const std::filesystem::path& path,
                          std::uintmax_t sizeLimit = std::numeric_limits<std::uintmax_t>::max());

}  // namespace lumbrisk
