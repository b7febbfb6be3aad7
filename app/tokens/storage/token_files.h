#pragma once

#include <filesystem>
#include <string>

namespace lumbrisk {

// The whole content of a file. Throws std::runtime_error naming the file
// and the reason when it cannot be opened or read.
std::string readTokenFile(const std::filesystem::path& path);

}  // namespace lumbrisk
