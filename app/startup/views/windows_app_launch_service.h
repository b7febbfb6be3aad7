#pragma once

#include <QString>
#include <optional>

#include "account/account_config.h"

namespace lumbrisk {

// What is known about the running copy of the program.
struct WindowsAppLaunchContext {
    bool isWindows = true;
    QString currentExe;
    std::optional<QString> installedExe;
    bool installedExists = false;
    bool isInstalledCopy = false;
};

class WindowsAppLaunchService {
public:
    // The installed copy lives in LOCALAPPDATA/Programs/Mirabo Billing/app as
    // this platform's program file, or the older one when that is missing.
    static constexpr const char* kInstalledProgram = "Lumbrisk";
    static constexpr const char* kOlderInstalledProgram = "mirabo";

    static WindowsAppLaunchContext inspect();
    static WindowsAppLaunchContext inspectWindowsPaths(const QString& localAppData,
                                                       const QString& currentExe);
    // Starts the installed copy detached from its own folder. The running copy
    // gives up its single-instance guard first, so the new copy can take it.
    static bool launchInstalledCopy();

    // "Installed app", "External copy" or "Portable copy".
    static QString launchKindLabel(const WindowsAppLaunchContext& context);
};

}  // namespace lumbrisk
