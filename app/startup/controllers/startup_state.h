#pragma once

namespace lumbrisk {

// The first screen this PC needs.
enum class StartupState { wrongWindowsLaunchCopy, needsStoreSetup, needsPinSetup, ready };

}  // namespace lumbrisk
