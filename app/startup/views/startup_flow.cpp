/*
 * Picks the first screen after launch and provides the frame that holds it. AppHome shows a
 * progress bar, awaits resolveStartupState and swaps in the screen for the result. Setup screens
 * get a callback that calls restartToAppHome, which puts a new AppHome in place so that the state
 * is worked out again from the start. The flag behind continueThisCopyOnce links the wrong-copy
 * screen to the next resolution. Since widgets can go away during an await, the coroutines hold
 * QPointers and test them before touching the screen.
 */
#include "startup/views/startup_flow.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "account/app_conversion_tracking_service.h"
#include "account/security_service.h"
#include "account/store_service.h"
#include "async/detach.h"
#include "startup/controllers/app_context.h"
#include "startup/views/startup_screen.h"
#include "startup/views/windows_app_launch_service.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

// Returns a reference to one static flag, so callers read and set the same value. It starts false
// in each process and is not saved.
bool& continueThisCopyOnce() {
    static bool flag = false;
    return flag;
}

// The order matters: the launch copy is checked before the store, and the store before the PIN.
// With an installed copy present, another copy running and the flag false, the result is
// wrongWindowsLaunchCopy; with the flag true, the same launch goes on to hasStore(). Without an
// installed copy, the first check does not apply.
QCoro::Task<StartupState> resolveStartupState(AppContext& app) {
    const WindowsAppLaunchContext launch = WindowsAppLaunchService::inspect();
    if (launch.installedExists && !launch.isInstalledCopy && !continueThisCopyOnce()) {
        co_return StartupState::wrongWindowsLaunchCopy;
    }
    if (!co_await app.storeAccount.hasStore()) {
        co_return StartupState::needsStoreSetup;
    }
    // Detached so that usage tracking does not hold up the start. It is reached only once a store
    // exists, and again on each later resolution that gets this far.
    detach(app.usage.track("app_opened", "startup"));
    // co_await binds tighter than ?:, so the awaited bool picks the state.
    co_return co_await app.security.isSetupComplete() ? StartupState::ready
                                                      : StartupState::needsPinSetup;
}

// Does nothing for a null context or one without a navigator. The caller's own screen is among the
// routes replaced, so callers should do no further work on it afterwards.
void restartToAppHome(AppContext& app, QWidget* context) {
    if (!context) {
        return;
    }
    if (auto* navigator = Navigator::of(context)) {
        navigator->replaceAll(new AppHome(app));
    }
}

// A null child is allowed here, for a subclass that sets its first child later, as AppHome does.
RootExitGuard::RootExitGuard(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        setChild(child);
    }
}

// The child must be non-null and differ from the current one, which is scheduled for deletion.
// deleteLater lets an old child finish a signal handler that led here. Adding the new child to the
// layout makes this widget its owner.
void RootExitGuard::setChild(QWidget* child) {
    if (_child) {
        layout()->removeWidget(_child);
        _child->deleteLater();
    }
    _child = child;
    layout()->addWidget(child);
}

void RootExitGuard::requestExit() {
    QPointer<RootExitGuard> self(this);
    // The lambda object dies at the end of this statement while the coroutine may still be
    // suspended. The pointer is therefore a parameter, copied into the coroutine frame, and not a
    // capture, which would dangle.
    [](QPointer<RootExitGuard> guard) -> QCoro::Task<void> {
        try {
            const bool exit =
                co_await showConfirmDialog(guard, QStringLiteral("Exit Lumbrisk?"),
                                           QStringLiteral("Press Exit to close the app."),
                                           QStringLiteral("Cancel"), QStringLiteral("Exit"));
            // The guard may have been destroyed while the dialog was open, so it is tested again
            // before quitting.
            if (exit && guard) {
                QApplication::quit();
            }
        } catch (...) {
        }
    }(self);
}

AppHome::AppHome(AppContext& app, QWidget* parent) : RootExitGuard(nullptr, parent), _app(app) {
    setObjectName(QStringLiteral("appHome"));
    auto* waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("startupProgress"));
    auto* layout = new QVBoxLayout(waiting);
    auto* progress = new QProgressBar;
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(200);
    layout->addWidget(progress, 0, Qt::AlignCenter);
    setChild(waiting);
    // Comes last because the coroutine starts running at once and may replace the waiting widget
    // before this call returns.
    _resolve();
}

QCoro::Task<void> AppHome::_resolve() {
    QPointer<AppHome> self(this);
    // This starting value is never used to choose a screen: success overwrites it, and the catch
    // block returns.
    StartupState state = StartupState::needsStoreSetup;
    try {
        state = co_await resolveStartupState(_app);
    } catch (const std::exception& error) {
        if (self) {
            auto* label =
                new QLabel(QStringLiteral("Error: ") + QString::fromStdString(error.what()));
            label->setObjectName(QStringLiteral("startupError"));
            label->setAlignment(Qt::AlignCenter);
            setChild(label);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    auto& factory = _app.screens;
    QPointer<QWidget> context(this);
    // Captures the context itself and a QPointer, not this. If a setup screen calls back after
    // this widget is gone, the pointer is null and the restart does nothing.
    auto restart = [&app = _app, context] { restartToAppHome(app, context); };
    switch (state) {
        case StartupState::wrongWindowsLaunchCopy:
            setChild(new WrongWindowsLaunchCopyScreen(_app));
            break;
        case StartupState::needsStoreSetup:
            setChild(factory.storeSetup(restart));
            break;
        case StartupState::needsPinSetup:
            setChild(factory.pinSetup(restart));
            break;
        case StartupState::ready:
            setChild(new StartupScreen(_app));
            break;
    }
}

namespace {

// The card has no parent yet; the layout it is added to takes ownership. The path is selectable so
// that it can be copied.
QWidget* pathInfoCard(const QString& label, const QString& path) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel(label);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* value = new QLabel(path);
    value->setObjectName(QStringLiteral("pathValue"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setWordWrap(true);
    value->setStyleSheet(QStringLiteral("font-size: 12px;"));
    layout->addWidget(title);
    layout->addWidget(value);
    return card;
}

}  // namespace

WrongWindowsLaunchCopyScreen::WrongWindowsLaunchCopyScreen(AppContext& app, QWidget* parent)
    : QWidget(parent), _app(app) {
    setObjectName(QStringLiteral("wrongLaunchCopyScreen"));
    const WindowsAppLaunchContext context = WindowsAppLaunchService::inspect();
    auto* column = new QWidget;
    column->setMaximumWidth(760);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* icon = new QLabel(QStringLiteral("\u26A0"));
    setRole(icon, "warningIcon");
    icon->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(QStringLiteral("Open the installed Lumbrisk app"));
    heading->setObjectName(QStringLiteral("heading"));
    setRole(heading, "wordmark");
    auto* text = new QLabel(QStringLiteral(
        "This copy was launched from a different folder. That can cause repeat update prompts "
        "and users may keep opening an old build."));
    text->setWordWrap(true);
    auto* pill = new QLabel(QStringLiteral("Build ") + kAppVersionText + QStringLiteral(" | ") +
                            WindowsAppLaunchService::launchKindLabel(context));
    pill->setObjectName(QStringLiteral("buildPill"));
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(pill, 0, Qt::AlignLeft);
    layout->addWidget(pathInfoCard(QStringLiteral("Current exe"), context.currentExe));
    layout->addWidget(pathInfoCard(QStringLiteral("Installed exe"),
                                   context.installedExe
                                       ? *context.installedExe
                                       : QStringLiteral("Installed Lumbrisk app was not found.")));
    auto* open = new QPushButton(QStringLiteral("Open Installed App"));
    open->setObjectName(QStringLiteral("filled"));
    auto* once = new QPushButton(QStringLiteral("Continue This Copy Once"));
    once->setObjectName(QStringLiteral("continueOnce"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeApp"));
    layout->addWidget(open);
    layout->addWidget(once);
    layout->addWidget(close);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(column, 0, Qt::AlignCenter);
    connect(open, &QPushButton::clicked, this, [this] { _openInstalled(); });
    connect(once, &QPushButton::clicked, this, [this] {
        // Must be set before the restart: the new AppHome resolves the state as it is built and
        // would otherwise lead straight back to this screen.
        continueThisCopyOnce() = true;
        restartToAppHome(_app, this);
    });
    connect(close, &QPushButton::clicked, this, [] { QApplication::quit(); });
}

QCoro::Task<void> WrongWindowsLaunchCopyScreen::_openInstalled() {
    QPointer<WrongWindowsLaunchCopyScreen> self(this);
    const bool started = WindowsAppLaunchService::launchInstalledCopy();
    if (!self) {
        co_return;
    }
    // Quits only when the installed copy was started; otherwise this window stays open with its
    // other choices.
    if (started) {
        QApplication::quit();
    } else {
        showSnackBar(this, QStringLiteral("Installed Lumbrisk app was not found."), 4000);
    }
}

}  // namespace lumbrisk
