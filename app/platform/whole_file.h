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
    enum class Step { Open, Read, TooLarge };

    FileReadError(Step step, std::error_code code, const std::string& what)
        : std::system_error(code, what), _step(step) {}

    Step step() const noexcept { return _step; }

private:
    Step _step;
};

// The whole content of `path`. A file larger than `sizeLimit` bytes is
// refused before anything is read (and also when it grew past the limit
// while being read). Throws FileReadError.
std::string readWholeFile(const std::filesystem::path& path,
                          std::uintmax_t sizeLimit = std::numeric_limits<std::uintmax_t>::max());

}  // namespace lumbrisk
