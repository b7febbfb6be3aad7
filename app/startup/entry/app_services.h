#pragma once

#include <filesystem>
#include <memory>

#include "startup/controllers/app_context.h"
#include "startup/views/startup_flow.h"

namespace lumbrisk {

// The screens of this build: store setup, PIN setup, Billing Mode and the
// token mode selection.
StartupScreenFactory defaultStartupScreens(AppContext& app);

// Owns the services, built in the order they need each other and destroyed
// in reverse; the settings and secrets reach their files before they go.
class AppServices {
public:
    // Settings and secrets live in `settingsFolder`; temporary files a killed
    // earlier run left there are removed first.
    explicit AppServices(const std::filesystem::path& settingsFolder);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    AppContext& context() { return *_context; }

private:
    struct Owned;
    std::unique_ptr<Owned> _owned;
    std::unique_ptr<AppContext> _context;
};

}  // namespace lumbrisk
