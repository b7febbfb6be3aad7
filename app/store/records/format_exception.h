#pragma once

#include <stdexcept>
#include <string>

namespace lumbrisk {

// Input that does not have the expected form (a stored payload, a backup
// file). The message is shown as it is.
class FormatException : public std::runtime_error {
public:
    explicit FormatException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lumbrisk
