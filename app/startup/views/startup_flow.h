#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "startup/controllers/startup_state.h"

namespace lumbrisk {

struct AppContext;
class Navigator;

// Builds the screens that the start-up road leads to. Screens that other
// parts of the program own are reached through here, so that the road can
// be built and tested before them.
struct StartupScreenFactory {
    // Store setup on its first tab; `onComplete` restarts the road.
    std::function<QWidget*(std::function<void()> onComplete)> storeSetup;
    // PIN setup; `onSetupComplete` restarts the road.
    std::function<QWidget*(std::function<void()> onSetupComplete)> pinSetup;
    // The Billing Mode dashboard; pushed and awaited until it closes.
    std::function<QWidget*()> billingMode;
    // The token mode selection; pushed, not awaited.
    std::function<QWidget*()> tokenMode;
};

// Set by "Continue This Copy Once"; the launch-copy check is skipped for the
// rest of the process.
bool& continueThisCopyOnce();

// Decides the first screen this PC needs.
QCoro::Task<StartupState> resolveStartupState(AppContext& app);

// Replaces every route by a fresh router, when `context` still exists.
void restartToAppHome(AppContext& app, QWidget* context);

// Guards the back action of a root screen with "Exit Lumbrisk?".
class RootExitGuard : public QWidget {
    Q_OBJECT
public:
    explicit RootExitGuard(QWidget* child, QWidget* parent = nullptr);
    void setChild(QWidget* child);
    // The back action on the root page.
    void requestExit();

private:
    QWidget* _child = nullptr;
};

// The router: resolves the start state each time it is built and shows the
// matching first screen inside the exit guard.
class AppHome : public RootExitGuard {
    Q_OBJECT
public:
    explicit AppHome(AppContext& app, QWidget* parent = nullptr);

private:
    QCoro::Task<void> _resolve();

    AppContext& _app;
};

// The screen for a copy started outside the installed folder.
class WrongWindowsLaunchCopyScreen : public QWidget {
    Q_OBJECT
public:
    explicit WrongWindowsLaunchCopyScreen(AppContext& app, QWidget* parent = nullptr);

private:
    QCoro::Task<void> _openInstalled();

    AppContext& _app;
};

}  // namespace lumbrisk
