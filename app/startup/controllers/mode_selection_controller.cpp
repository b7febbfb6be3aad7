#include "startup/controllers/mode_selection_controller.h"

#include <QPointer>
#include <exception>

#include "async/detach.h"
#include "async/object_awaiters.h"

namespace lumbrisk {

// One resolution of the start state and its outcome, kept by everyone who
// shares it. The marker object goes when the resolution ends.
struct ModeSelectionController::RecheckRun {
    std::unique_ptr<QObject> running = std::make_unique<QObject>();
    std::optional<StartupState> state;
    std::exception_ptr error;
    bool restarted = false;
};

ModeSelectionController::ModeSelectionController(ModeSelectionPorts ports, QObject* parent)
    : ScreenController(parent),
      _ports(std::move(ports)),
      _recheckFlight(std::make_shared<SingleFlight>()) {
    setObjectName(QStringLiteral("modeSelectionController"));
}

ModeSelectionController::~ModeSelectionController() = default;

void ModeSelectionController::_openTokenMode() {
    if (_ports.openTokenMode) {
        _ports.openTokenMode();
    }
}

void ModeSelectionController::applicationActivated() {
    detach(_recheck(), [](std::exception_ptr) {
        // The screen stays as it is; the next check or tap tries again.
    });
}

QCoro::Task<bool> ModeSelectionController::_recheck() {
    const QPointer<ModeSelectionController> self(this);
    // The flight is shared with the frame: it must outlive the ticket even
    // when this controller goes first.
    const std::shared_ptr<SingleFlight> flight = _recheckFlight;
    std::shared_ptr<RecheckRun> run = _recheckRun;
    if (auto ticket = flight->tryEnter()) {
        run = std::make_shared<RecheckRun>();
        _recheckRun = run;
        const auto resolve = _ports.resolveState;
        try {
            run->state = co_await resolve();
        } catch (...) {
            run->error = std::current_exception();
        }
        if (self) {
            _recheckRun.reset();
        }
        ticket->release();
        // Wakes every request that shares this run.
        run->running.reset();
    } else {
        // The end of the running check is the destruction of its marker; the
        // awaiter also ends when the marker is already gone.
        co_await objectDestroyed(run->running.get());
    }
    if (run->error) {
        std::rethrow_exception(run->error);
    }
    if (!self) {
        co_return false;
    }
    if (run->state == StartupState::ready) {
        co_return true;
    }
    // Everyone sharing the run gets false; the road restarts once.
    if (!run->restarted && _ports.restart) {
        run->restarted = true;
        _ports.restart();
    }
    co_return false;
}

QCoro::Task<void> ModeSelectionController::_openBillingMode() {
    if (busy()) {
        co_return;
    }
    const QPointer<ModeSelectionController> self(this);
    const auto open = _ports.billingModeOpener ? _ports.billingModeOpener()
                                               : std::function<QCoro::Task<void>()>();
    const auto track = _ports.track;
    const BusyScope working(this);
    const bool ready = co_await _recheck();
    if (!ready || !self) {
        co_return;
    }
    if (track) {
        track("billing_mode_opened", "mode_selection");
    }
    if (open) {
        co_await open();
    }
}

QCoro::Task<void> ModeSelectionController::_loadRuntimeConfigAndCheckUpdates() {
    const auto fetch = _ports.fetchConfig;
    const auto prompt = _ports.promptUpdate;
    if (!fetch) {
        co_return;
    }
    try {
        const AppRuntimeConfig config = co_await guard(fetch());
        _config = config;
        emit configLoaded();
        emit changed();
        if (prompt) {
            co_await guard(prompt(config.update));
        }
    } catch (...) {
        // Nothing here may end the program; the configuration never fails.
    }
}

}  // namespace lumbrisk
