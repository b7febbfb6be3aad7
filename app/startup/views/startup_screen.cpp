#include "startup/views/startup_screen.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "account/account_config.h"
#include "account/app_conversion_tracking_service.h"
#include "async/detach.h"
#include "core/log.h"
#include "startup/controllers/app_context.h"
#include "startup/views/remote_notice_banner.h"
#include "startup/views/startup_flow.h"
#include "startup/views/windows_app_launch_service.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk {

ModeSelectionPorts StartupScreen::productionPorts(AppContext& app) {
    ModeSelectionPorts ports;
    ports.resolveState = [&app] { return resolveStartupState(app); };
    ports.fetchConfig = [&app] { return AppRuntimeConfigService::fetch(app.cloud); };
    ports.track = [&app](std::string eventName, std::string source) {
        detach(app.usage.track(std::move(eventName), std::move(source)));
    };
    return ports;
}

StartupScreen::StartupScreen(AppContext& app, QWidget* parent)
    : StartupScreen(app, productionPorts(app), parent) {}

StartupScreen::StartupScreen(AppContext& app, ModeSelectionPorts ports, QWidget* parent)
    : QWidget(parent), _app(app) {
    setObjectName(QStringLiteral("startupScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const QPointer<StartupScreen> self(this);
    if (!ports.openTokenMode) {
        ports.openTokenMode = [self, &app] {
            if (auto* navigator = self ? Navigator::of(self) : nullptr) {
                navigator->push(app.screens.tokenMode());
            }
        };
    }
    if (!ports.billingModeOpener) {
        ports.billingModeOpener = [self, &app]() -> std::function<QCoro::Task<void>()> {
            const QPointer<Navigator> navigator(self ? Navigator::of(self) : nullptr);
            return [self, navigator, &app]() -> QCoro::Task<void> {
                if (navigator) {
                    auto shown = navigator->pushAndWait(app.screens.billingMode());
                    // Billing Mode is up: it took over the hold of the keys
                    // typed since its card was chosen (a scan started at
                    // once); a hold it did not take comes back here.
                    if (self) {
                        self->_releaseOwnHold();
                    }
                    return shown;
                }
                return []() -> QCoro::Task<void> { co_return; }();
            };
        };
    }
    if (!ports.restart) {
        ports.restart = [self, &app] {
            if (self) {
                restartToAppHome(app, self);
            }
        };
    }
    if (!ports.promptUpdate) {
        ports.promptUpdate = [self](RemoteUpdateConfig policy) -> QCoro::Task<void> {
            if (self) {
                return checkAndPromptForUpdate(self, std::move(policy));
            }
            return []() -> QCoro::Task<void> { co_return; }();
        };
    }
    _controller = new ModeSelectionController(std::move(ports), this);
    const WindowsAppLaunchContext launch = WindowsAppLaunchService::inspect();

    _column = new QWidget;
    _column->setAttribute(Qt::WA_TranslucentBackground);
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(20, 22, 20, 28);
    _columnLayout->addWidget(makeBrandMark(QStringLiteral("logo"), 132), 0, Qt::AlignHCenter);
    auto* mark = new QLabel(QStringLiteral("LUMBRISK"));
    mark->setObjectName(QStringLiteral("brandMark"));
    mark->setAlignment(Qt::AlignCenter);
    _columnLayout->addWidget(mark);
    auto* web = new QLabel(QString::fromStdString(AccountConfig::current().productWebAddress));
    web->setObjectName(QStringLiteral("webAddress"));
    web->setAlignment(Qt::AlignCenter);
    _columnLayout->addWidget(web);
    auto* pill = new QLabel(QStringLiteral("Build ") + kAppVersionText + QStringLiteral(" | ") +
                            WindowsAppLaunchService::launchKindLabel(launch));
    pill->setObjectName(QStringLiteral("buildPill"));
    _columnLayout->addWidget(pill, 0, Qt::AlignHCenter);
    _banner = new RemoteNoticeBanner(app.settings, RemoteNoticeConfig{});
    _columnLayout->addWidget(_banner);
    _tokenCard = new ModuleCard(
        QStringLiteral("#"), QStringLiteral("Token Mode"),
        QStringLiteral("Open the current token generation and printing system."),
        QStringLiteral("Current workflow"), QStringLiteral("token"), [this] { _openTokenMode(); });
    _tokenCard->setObjectName(QStringLiteral("tokenModeCard"));
    _billingCard =
        new ModuleCard(QStringLiteral("\u2261"), QStringLiteral("Billing Mode"),
                       QStringLiteral("Full business billing, stock, parties and reports."),
                       std::nullopt, QStringLiteral("billing"), [this] { _startBillingMode(); });
    _billingCard->setObjectName(QStringLiteral("billingModeCard"));
    // Coming back from a mode, the first card takes the focus again.
    markFirstField(_tokenCard);
    _columnLayout->addSpacing(16);
    _columnLayout->addWidget(_tokenCard);
    _columnLayout->addSpacing(12);
    _columnLayout->addWidget(_billingCard);
    _columnLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("startupColumnHost"));
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_column, 0, Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    _busyLayer = new BusyLayer(QStringLiteral("Opening billing mode..."), this);
    // A scanner run here (Billing Mode not open yet, or just closed) would
    // open the focused card with its Enter and leave its code nowhere: the
    // Enter presses nothing and the scan is named. The cards are controls
    // like buttons: what the run holds decides, so a person's short word
    // typed fast still leaves their Enter to open the card. Back from
    // Billing Mode, keys typed before a card has the focus again reach the
    // screens' host or the window itself: they are this screen's too.
    KeyRoad::add(KeyStage::scanGuard, "modeSelectionScan", this, [this](KeyVisit& visit) {
        if (visit.type() == QEvent::KeyRelease || !isVisible() || !isPlainEnter(*visit.event) ||
            (visit.receiver != this && !isAncestorOf(visit.receiver) &&
             !visit.receiver->isAncestorOf(this)) ||
            !endsScanOnControl(visit.reading)) {
            return false;
        }
        if (visit.isPress() && visit.firstStop) {
            nameScanNotTaken(this);
        }
        return true;
    });

    connect(_controller, &ModeSelectionController::changed, this, &StartupScreen::_sync);
    connect(_controller, &ModeSelectionController::configLoaded, this,
            [this] { _banner->setNotice(_controller->config()->notice); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, _controller,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    _controller->applicationActivated();
                }
            });
    // After the first frame: the configuration and the update check.
    QMetaObject::invokeMethod(
        this, [this] { detach(_loadRuntimeConfigAndCheckUpdates()); }, Qt::QueuedConnection);
}

StartupScreen::~StartupScreen() {
    _releaseOwnHold();
}

void StartupScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Over 560 units the column is 520 wide; otherwise it takes the width.
    if (width() > 560) {
        _column->setFixedWidth(520);
    } else {
        _column->setMinimumWidth(0);
        _column->setMaximumWidth(QWIDGETSIZE_MAX);
        _column->setFixedWidth(qMax(0, width() - 2));
    }
}

void StartupScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first card takes the keyboard focus, so Enter or Space opens it.
    if (!_focusedOnce) {
        _focusedOnce = true;
        focusSoon(_tokenCard);
    }
}

void StartupScreen::_sync() {
    const bool busy = _controller->busy();
    _tokenCard->setEnabled(!busy);
    _billingCard->setEnabled(!busy);
    _busyLayer->setBusy(busy);
    if (!busy) {
        // Billing Mode did not open after all: the held keys come back here.
        _releaseOwnHold();
    }
    if (!busy && _wasBusy) {
        // Back from Billing Mode: the focus returns to its card.
        focusSoon(_billingCard);
    }
    _wasBusy = busy;
}

void StartupScreen::_releaseOwnHold() {
    if (const QPointer<KeyHold> hold = std::exchange(_keyHold, nullptr)) {
        hold->end(HoldReason::opening, this);
    }
}

void StartupScreen::_openTokenMode() {
    _controller->_openTokenMode();
}

void StartupScreen::_startBillingMode() {
    _keyHold = &KeyHold::begin(window(), HoldReason::opening, this);
    detach(_openBillingMode(), [](std::exception_ptr) {
        // The screen stays with both cards enabled; the next tap tries again.
        logLine("Billing Mode did not open: the start state check failed.");
    });
    if (!_controller->busy()) {
        // Another choice was still running: nothing opens, nothing is held.
        _releaseOwnHold();
    }
}

QCoro::Task<void> StartupScreen::_openBillingMode() {
    return _controller->_openBillingMode();
}

QCoro::Task<void> StartupScreen::_loadRuntimeConfigAndCheckUpdates() {
    return _controller->_loadRuntimeConfigAndCheckUpdates();
}

}  // namespace lumbrisk
