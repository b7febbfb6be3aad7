/*
 * Shows the mode selection page and decides whether billing may open. Token Mode is pushed
 * straight away; Billing Mode first re-checks the start state through _recheck, which also runs
 * when the application becomes active. That check is shared through function statics, so
 * overlapping callers wait for one result, and a state other than ready sends a living screen back
 * to the app's start. After construction a queued call fetches the runtime configuration, fills
 * the notice banner and runs the update check. The coroutines hold a QPointer to the screen
 * because it can be destroyed while they wait.
 */
#include "startup/startup_screen.h"

#include <qcoro/qcorosignal.h>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

#include "account/account_config.h"
#include "account/app_conversion_tracking_service.h"
#include "async/detach.h"
#include "startup/app_context.h"
#include "startup/remote_notice_banner.h"
#include "startup/startup_flow.h"
#include "startup/windows_app_launch_service.h"
#include "ui/navigator.h"

namespace lumbrisk {
namespace {

// The text has alpha first, the order in which Qt style sheets read eight-digit colours: #14B8A6
// with 0x33 becomes #3314b8a6, which is 51 of 255 or one fifth opaque.
QString tint(const QColor& accent, int alpha) {
    QColor c = accent;
    c.setAlpha(alpha);
    return c.name(QColor::HexArgb);
}

// The product's mark: a round badge.
QLabel* logo() {
    QPixmap pixmap(132, 132);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor::fromRgba(0xFF14B8A6));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 132, 132);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(64);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 132, 132), Qt::AlignCenter, QStringLiteral("L"));
    painter.end();
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("logo"));
    label->setPixmap(pixmap);
    label->setAccessibleName(QStringLiteral("Lumbrisk logo"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

ModuleCard::ModuleCard(const QString& icon, const QString& title, const QString& description,
                       const std::optional<QString>& badge, const QColor& accent,
                       std::function<void()> action, QWidget* parent)
    : QFrame(parent), _action(std::move(action)) {
    setObjectName(QStringLiteral("moduleCard"));
    setStyleSheet(QStringLiteral("QFrame#moduleCard { background: #111820; border: 1px solid %1;"
                                 " border-radius: 14px; }")
                      .arg(tint(accent, 0x55)));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(this);
    auto* tile = new QLabel(icon);
    tile->setFixedSize(56, 56);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 12px; font-size: 26px;")
            .arg(tint(accent, 0x33), accent.name()));
    row->addWidget(tile);
    auto* texts = new QVBoxLayout;
    auto* heading = new QHBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("moduleTitle"));
    titleLabel->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 17px; color: #EAF2F0;"));
    auto* arrow = new QLabel(QStringLiteral("\u2192"));
    arrow->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(accent.name()));
    heading->addWidget(titleLabel);
    heading->addStretch();
    heading->addWidget(arrow);
    texts->addLayout(heading);
    auto* descriptionLabel = new QLabel(description);
    descriptionLabel->setObjectName(QStringLiteral("moduleDescription"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setStyleSheet(QStringLiteral("color: #9AA8A4;"));
    texts->addWidget(descriptionLabel);
    if (badge) {
        auto* badgeLabel = new QLabel(*badge);
        badgeLabel->setObjectName(QStringLiteral("moduleBadge"));
        badgeLabel->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px;"
                                                 " padding: 2px 8px;")
                                      .arg(tint(accent, 0x33), accent.name()));
        texts->addWidget(badgeLabel, 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    setCursor(Qt::PointingHandCursor);
    setEnabled(static_cast<bool>(_action));
}

// Acts on a release inside the card, so a press that is dragged off it is dropped. The _action
// test matters even on an enabled card, because StartupScreen::_setBusy enables cards without
// asking whether they have an action.
void ModuleCard::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && _action && rect().contains(event->position().toPoint())) {
        _action();
    }
    QFrame::mouseReleaseEvent(event);
}

StartupScreen::StartupScreen(AppContext& app, QWidget* parent) : QWidget(parent), _app(app) {
    setObjectName(QStringLiteral("startupScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#startupScreen { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                       " stop:0 #070B10, stop:0.5 #101820, stop:1 #17110A); }"));
    const WindowsAppLaunchContext launch = WindowsAppLaunchService::inspect();

    _column = new QWidget;
    _column->setAttribute(Qt::WA_TranslucentBackground);
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(20, 22, 20, 28);
    _columnLayout->addWidget(logo());
    auto* mark = new QLabel(QStringLiteral("LUMBRISK"));
    mark->setObjectName(QStringLiteral("brandMark"));
    mark->setAlignment(Qt::AlignCenter);
    mark->setStyleSheet(
        QStringLiteral("color: #EAF2F0; font-size: 30px; font-weight: 900; letter-spacing: 6px;"));
    _columnLayout->addWidget(mark);
    auto* web = new QLabel(QString::fromStdString(AccountConfig::current().productWebAddress));
    web->setObjectName(QStringLiteral("webAddress"));
    web->setAlignment(Qt::AlignCenter);
    web->setStyleSheet(QStringLiteral("color: #9AA8A4; font-size: 12px;"));
    _columnLayout->addWidget(web);
    auto* pill = new QLabel(QStringLiteral("Build ") + kAppVersionText + QStringLiteral(" | ") +
                            WindowsAppLaunchService::launchKindLabel(launch));
    pill->setObjectName(QStringLiteral("buildPill"));
    pill->setStyleSheet(QStringLiteral(
        "color: #EAF2F0; border: 1px solid #34414D; border-radius: 11px; padding: 3px 10px;"));
    _columnLayout->addWidget(pill, 0, Qt::AlignHCenter);
    // Starts with a default notice; _loadRuntimeConfigAndCheckUpdates supplies the fetched one
    // once the configuration has arrived.
    _banner = new RemoteNoticeBanner(_app.settings, RemoteNoticeConfig{});
    _columnLayout->addWidget(_banner);
    _tokenCard =
        new ModuleCard(QStringLiteral("#"), QStringLiteral("Token Mode"),
                       QStringLiteral("Open the current token generation and printing system."),
                       QStringLiteral("Current workflow"), QColor::fromRgba(0xFF14B8A6),
                       [this] { _openTokenMode(); });
    _tokenCard->setObjectName(QStringLiteral("tokenModeCard"));
    _billingCard =
        new ModuleCard(QStringLiteral("\u2261"), QStringLiteral("Billing Mode"),
                       QStringLiteral("Full business billing, stock, parties and reports."),
                       std::nullopt, QColor::fromRgba(0xFFE5A443), [this] { _openBillingMode(); });
    _billingCard->setObjectName(QStringLiteral("billingModeCard"));
    _columnLayout->addSpacing(16);
    _columnLayout->addWidget(_tokenCard);
    _columnLayout->addSpacing(12);
    _columnLayout->addWidget(_billingCard);
    _columnLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* inner = new QWidget;
    auto* centre = new QHBoxLayout(inner);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(_column, 0, Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(inner);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Belongs to no layout, so that it can cover the whole page. Its size therefore has to be set
    // by hand, which resizeEvent and _setBusy do.
    _busyLayer = new QWidget(this);
    _busyLayer->setObjectName(QStringLiteral("busyLayer"));
    _busyLayer->setStyleSheet(QStringLiteral("QWidget#busyLayer { background: rgba(0,0,0,140); }"));
    auto* busyLayout = new QVBoxLayout(_busyLayer);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("card"));
    auto* panelLayout = new QVBoxLayout(panel);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    auto* busyText = new QLabel(QStringLiteral("Opening billing mode..."));
    busyText->setObjectName(QStringLiteral("busyText"));
    panelLayout->addWidget(spinner);
    panelLayout->addWidget(busyText);
    busyLayout->addWidget(panel, 0, Qt::AlignCenter);
    _busyLayer->hide();

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    // The guard is a parameter so that it is copied into the coroutine frame; a
                    // captured value would sit in the lambda object, which is gone once this
                    // expression ends. The empty catch drops a failed check, as no caller waits
                    // for this task.
                    [](QPointer<StartupScreen> self) -> QCoro::Task<void> {
                        try {
                            if (self) {
                                co_await self->_recheck();
                            }
                        } catch (...) {
                        }
                    }(this);
                }
            });
    // After the first frame: the configuration and the update check.
    QMetaObject::invokeMethod(
        this, [this] { _loadRuntimeConfigAndCheckUpdates(); }, Qt::QueuedConnection);
}

StartupScreen::~StartupScreen() = default;

void StartupScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Over 560 units the column is 520 wide; otherwise it takes the width.
    if (width() > 560) {
        // At a width of 561 the column is fixed at 520, while at 560 the other branch makes it
        // 558. The qMax there keeps a width below 2 from turning into a negative size.
        _column->setFixedWidth(520);
    } else {
        _column->setMinimumWidth(0);
        _column->setMaximumWidth(QWIDGETSIZE_MAX);
        _column->setFixedWidth(qMax(0, width() - 2));
    }
    _busyLayer->setGeometry(rect());
}

// Locks the cards and lays the cover over the page. A call with true needs a matching call with
// false, so _openBillingMode unlocks on every way out where the screen still exists.
void StartupScreen::_setBusy(bool busy) {
    _busy = busy;
    _tokenCard->setEnabled(!busy);
    _billingCard->setEnabled(!busy);
    _busyLayer->setGeometry(rect());
    _busyLayer->setVisible(busy);
    if (busy) {
        _busyLayer->raise();
    }
}

// Opens without the state check that Billing Mode needs. If no Navigator is found for this widget,
// the click does nothing.
void StartupScreen::_openTokenMode() {
    if (auto* navigator = Navigator::of(this)) {
        navigator->push(_app.screens.tokenMode());
    }
}

// The statics are shared by all instances of this screen and outlive them, so a check begun by one
// can serve another. True needs both a ready state and a screen that still exists.
QCoro::Task<bool> StartupScreen::_recheck() {
    QPointer<StartupScreen> self(this);
    // One state resolution at a time; later askers share it.
    static QPointer<QObject> running;
    static std::optional<StartupState> lastState;
    static std::exception_ptr lastError;
    if (running) {
        // Waits for the running check's token to be destroyed, then goes on below to read the
        // outcome left in lastState and lastError.
        co_await qCoro(running.data(), &QObject::destroyed);
    } else {
        // Lives in the coroutine frame for the length of the check. Its destruction at the end of
        // this block is what the waiters listen for, so the outcome has to be stored before that
        // point.
        QObject token;
        running = &token;
        try {
            lastState = co_await resolveStartupState(_app);
            // The statics keep the previous outcome, so an old error would be thrown again after a
            // success if it were not cleared here.
            lastError = nullptr;
        } catch (...) {
            lastState.reset();
            lastError = std::current_exception();
        }
        // Cleared before the token goes, so that a caller arriving from now on starts its own
        // check.
        running = nullptr;
    }
    // The caller that ran the check and those that waited get the same exception, and each has to
    // handle it.
    if (lastError) {
        std::rethrow_exception(lastError);
    }
    if (self && lastState == StartupState::ready) {
        co_return true;
    }
    // _app is a member, so it may be read only while the screen exists.
    if (self) {
        restartToAppHome(_app, self);
    }
    co_return false;
}

QCoro::Task<void> StartupScreen::_openBillingMode() {
    QPointer<StartupScreen> self(this);
    // Looked up before the first await, because the lookup needs this screen and the screen may be
    // gone afterwards.
    QPointer<Navigator> navigator(Navigator::of(this));
    _setBusy(true);
    try {
        const bool ready = co_await _recheck();
        if (!ready || !self) {
            if (self) {
                _setBusy(false);
            }
            co_return;
        }
        // Sent after the check has passed, so a refused opening is not counted.
        detach(_app.usage.track("billing_mode_opened", "mode_selection"));
        if (navigator) {
            co_await navigator->pushAndWait(_app.screens.billingMode());
        }
        // The page stays locked until the navigator's task has ended, which keeps the cards from
        // starting a second opening meanwhile.
        if (self) {
            _setBusy(false);
        }
    } catch (...) {
        if (self) {
            _setBusy(false);
        }
    }
}

QCoro::Task<void> StartupScreen::_loadRuntimeConfigAndCheckUpdates() {
    QPointer<StartupScreen> self(this);
    try {
        const AppRuntimeConfig config = co_await AppRuntimeConfigService::fetch(_app.cloud);
        // The fetch can outlast the screen, so this test has to come before the banner and the
        // update check, both of which use this object.
        if (!self) {
            co_return;
        }
        _config = config;
        _banner->setNotice(config.notice);
        co_await checkAndPromptForUpdate(this, config.update);
    } catch (...) {
        // Nothing here may end the program; the configuration never fails.
    }
}

}  // namespace lumbrisk
