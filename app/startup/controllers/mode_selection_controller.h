#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "account/app_runtime_config.h"
#include "async/single_flight.h"
#include "startup/controllers/startup_state.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// What the mode selection screen reaches outside itself. The view fills in
// the navigation; the rest is the start-up road's and the account's.
struct ModeSelectionPorts {
    // Decides the first screen this PC needs.
    std::function<QCoro::Task<StartupState>()> resolveState;
    // The runtime configuration; never fails.
    std::function<QCoro::Task<AppRuntimeConfig>()> fetchConfig;
    // Records a usage event without waiting.
    std::function<void(std::string eventName, std::string source)> track;
    // Offers an update when the policy asks for one.
    std::function<QCoro::Task<void>(RemoteUpdateConfig policy)> promptUpdate;
    // Opens Token Mode on top of the screen.
    std::function<void()> openTokenMode;
    // Takes the screen's navigator at once and gives what later opens
    // Billing Mode on top of the screen, completing once it closed.
    std::function<std::function<QCoro::Task<void>()>()> billingModeOpener;
    // Replaces every route by a fresh router.
    std::function<void()> restart;
};

// The state of the mode selection screen: the runtime configuration, the
// busy flag while Billing Mode is opened, and the one running re-check of
// the start state that every request made meanwhile shares.
class ModeSelectionController : public ScreenController {
    Q_OBJECT
public:
    explicit ModeSelectionController(ModeSelectionPorts ports, QObject* parent = nullptr);
    ~ModeSelectionController() override;

    const std::optional<AppRuntimeConfig>& config() const { return _config; }
    // True while a re-check of the start state runs.
    bool rechecking() const { return _recheckFlight->busy(); }

    void _openTokenMode();
    // Clears busy on every way out; an error of the re-check passes on.
    QCoro::Task<void> _openBillingMode();
    QCoro::Task<void> _loadRuntimeConfigAndCheckUpdates();
    // The application came back to the foreground.
    void applicationActivated();

    // Re-checks the start state, sharing a running check. True when ready;
    // otherwise restarts the road (while this controller exists) and gives false.
    QCoro::Task<bool> _recheck();

signals:
    // The configuration arrived (`config()`).
    void configLoaded();

private:
    struct RecheckRun;

    ModeSelectionPorts _ports;
    std::optional<AppRuntimeConfig> _config;
    std::shared_ptr<SingleFlight> _recheckFlight;
    std::shared_ptr<RecheckRun> _recheckRun;
};

}  // namespace lumbrisk
