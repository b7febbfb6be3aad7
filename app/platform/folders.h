#pragma once

#include <filesystem>
#include <optional>

namespace lumbrisk {

// The well-known folders. On Windows the first two come from LOCALAPPDATA
// and APPDATA; here, where a variable is unset, the XDG data and config homes
// stand in. A variable that is set but empty gives no folder, so start-up can
// refuse to guess.
class Folders {
public:
    static std::optional<std::filesystem::path> localAppData();
    static std::optional<std::filesystem::path> appData();
    // APPDATA/Lumbrisk/Lumbrisk: where the settings store keeps its file.
    static std::optional<std::filesystem::path> settingsFolder();
    static std::filesystem::path documents();
    static std::filesystem::path temporary();
    static std::filesystem::path applicationSupport();
};

}  // namespace lumbrisk
