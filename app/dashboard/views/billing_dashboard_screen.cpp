// BillingDashboardScreen: the shell wired over the controller, the refresh,
// the section change, help and leaving, and the layout, focus and keys. The
// bars and menus are defined in billing_dashboard_screen_bars.cpp, the page
// frame and the shell's own pages in billing_dashboard_screen_pages.cpp.
#include "dashboard/views/billing_dashboard_screen.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include <qcoro/qcorotimer.h>

#include "async/detach.h"
#include "billing/page/controller/billing_page_controller.h"
#include "billing/page/views/billing_counter.h"
#include "billing/page/views/checkout_widget_ui.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_section_routing.h"
#include "dashboard/controller/dashboard_slot_prints.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "dashboard/views/dashboard_flow_services.h"
#include "dashboard/views/dashboard_record_services.h"
#include "dashboard/views/dashboard_section_keys_above.h"
#include "dashboard/views/dashboard_section_pages.h"
#include "dashboard/views/dashboard_slot_print_views.h"
#include "platform/settings_store.h"
#include "startup/controllers/app_context.h"
#include "startup/views/appearance_service.h"
#include "startup/views/guide_overlay.h"
#include "startup/views/offline_help.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_keeper.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/widget_path.h"
namespace lumbrisk {

namespace {

QCoro::Task<bool> printPaidBillWithProgress(
    QPointer<DashboardSlotPrints> prints, std::function<QCoro::Task<bool>(PaidBillPrintJob)> direct,
    PaidBillPrintJob job) {
    if (!prints) {
        auto printing = direct(std::move(job));
        const bool printed = co_await printing;
        co_return printed;
    }
    std::string message = job.progressText;
    std::function<QCoro::Task<bool>()> run = [direct, job = std::move(job)] { return direct(job); };
    auto running = prints->_withPrintProgress<bool>(std::move(message), std::move(run));
    const bool printed = co_await running;
    co_return printed;
}

QCoro::Task<EstimateBuild> buildEstimateWith(QPointer<DashboardCheckout> checkout, BillDraft draft,
                                             std::int64_t slot, double tip) {
    EstimateBuild build;
    if (checkout) {
        build = checkout->_buildEstimate(draft, slot, tip);
    }
    co_return build;
}

constexpr const char* kGuideToggleIntroShownKey = "billingGuideToggleIntroShown";

// Why Billing Mode does not close yet: an entry of the counter waits for its
// turn.
constexpr const char* kItemStillBeingAdded = "An item is still being added.";

}  // namespace

BillingDashboardScreen::BillingDashboardScreen(AppContext& app, BillingDashboardOptions options,
                                               QWidget* parent)
    : QWidget(parent), _app(app), _options(std::move(options)), _ui(app.dashboardPorts.ui()) {
    setObjectName(QStringLiteral("billingModeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    // The screen takes the keys only when given them (as it shows, before
    // its page has a field): a tap on its bare background or on a control
    // that takes no keys (the back arrow) leaves them where they were,
    // rather than on a widget that types nothing.
    setFocusPolicy(Qt::NoFocus);
    _ui.setScreen(this);
    _ui.setHooks(_options.dialogs);
    _controller = std::make_unique<BillingDashboardController>(app.dashboardPorts.ports());
    _recordServices = std::make_unique<DashboardRecordServices>(app, this);
    // The controller's child: it goes with it.
    _records = new BillingDashboardRecords(*_controller, _recordServices->ports());
    QPointer<BillingDashboardScreen> self(this);
    _context = std::make_unique<ShellContext>(ShellContext{
        *_controller,
        app,
        _ui,
        this,
        [self](const GuideInfo& info) {
            if (self) {
                detach(showGuideInfoSheet(self, info));
            }
        },
        [self](const GuideInfo& info) {
            if (!self || !self->_controller->guideMode()) {
                return false;
            }
            detach(showGuideInfoSheet(self, info));
            return true;
        },
        [self](const QString& text) {
            if (self) {
                showOverlayMessage(self, text);
            }
        },
        [self](int index) {
            if (self) {
                self->_run(self->_selectBottomIndex(index));
            }
        },
        _records,
    });
    attachSectionKeysAbove(*_context);
    // The Billing page's purchase slot has passed the history checks.
    _context->pushPurchaseHistory = [self] {
        Navigator* navigator = self ? Navigator::of(self) : nullptr;
        if (navigator) {
            navigator->push(makePurchaseHistoryPage(*self->_context));
        }
    };
    _flowServices =
        std::make_unique<DashboardFlowServices>(app, this, _context->showOverlayMessage, [self] {
            if (self) {
                self->_openTool(self->_options.tools.openOwnerVerification,
                                QStringLiteral("Owner Verification"));
            }
        });
    _flowServices->attach(*_controller, *_context);
    _slotPrintHost = std::make_unique<DashboardSlotPrintHost>(*_controller, app.printer,
                                                              app.tokenStore, app.appearance, this,
                                                              _options.dialogs.askWaiterTip);
    _context->slotPrints = &_slotPrintHost->prints();
    // The paid bill prints under the same "Printing" overlay as the slot
    // prints; the estimate is built as the sale would build the bill.
    CheckoutPrinting printing = printerServiceCheckoutPrinting(app.printer, this);
    printing.printPaidBill = [prints = QPointer<DashboardSlotPrints>(_context->slotPrints),
                              direct = printing.printPaidBill](PaidBillPrintJob job) {
        return printPaidBillWithProgress(prints, direct, std::move(job));
    };
    _context->checkout = attachDashboardCheckout(*_controller, this, _context->showOverlayMessage,
                                                 std::move(printing));
    _slotPrintHost->prints().setEstimateBuilder(
        [checkout = QPointer<DashboardCheckout>(_context->checkout)](
            BillDraft draft, std::int64_t slot, double tip) {
            return buildEstimateWith(checkout, std::move(draft), slot, tip);
        });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _buildAppBar();
    root->addWidget(_appBar);

    _pastDateStrip = new QFrame;
    _pastDateStrip->setObjectName(QStringLiteral("pastBillingDateWarning"));
    _pastDateStrip->setAccessibleName(QStringLiteral("Older billing date active"));
    auto* strip = new QHBoxLayout(_pastDateStrip);
    strip->setContentsMargins(16, 8, 16, 8);
    auto* stripTexts = new QVBoxLayout;
    _pastDateTitle = new QLabel;
    _pastDateTitle->setObjectName(QStringLiteral("pastBillingDateWarningTitle"));
    _pastDateText = new QLabel;
    _pastDateText->setObjectName(QStringLiteral("pastBillingDateWarningText"));
    _pastDateText->setWordWrap(true);
    stripTexts->addWidget(_pastDateTitle);
    stripTexts->addWidget(_pastDateText);
    auto* change = new QPushButton(QStringLiteral("Change"));
    change->setObjectName(QStringLiteral("pastBillingDateChange"));
    strip->addLayout(stripTexts, 1);
    strip->addWidget(change, 0, Qt::AlignVCenter);
    connect(change, &QPushButton::clicked, this, [this] { _openBillingDatePicker(); });
    _pastDateStrip->hide();
    root->addWidget(_pastDateStrip);

    // Shown by the shell above every section page while guide mode is on;
    // a click shows the guide of the page on screen.
    _guideBanner = makeGuideModeBanner([this] {
        const int section = _controller->selectedSectionIndex();
        const auto guide = _options.pageGuides.find(section);
        _context->showGuide(guide != _options.pageGuides.end() && guide->second
                                ? guide->second()
                                : DashboardSections::_bottomNavGuide(section));
    });
    _guideBanner->hide();
    auto* bannerRow = new QHBoxLayout;
    bannerRow->setContentsMargins(12, 8, 12, 0);
    bannerRow->addWidget(_guideBanner);
    root->addLayout(bannerRow);

    _body = new QWidget;
    _body->setObjectName(QStringLiteral("dashboardBody"));
    auto* bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_body, 1);

    _buildBottomBar();
    root->addWidget(_bottomBar);

    // Takes every click while a line change is being written.
    _inputBlocker = new QWidget(this);
    _inputBlocker->setObjectName(QStringLiteral("dashboardInputBlocker"));
    // A tap that waited behind held keys waits for the write those keys
    // started, rather than being taken by it.
    _inputBlocker->setProperty(KeyHold::kTapsWaitBehind, true);
    _inputBlocker->hide();
    // A tap it would take waits for the write instead, and lands on what it
    // covered: the entries typed before the tap are written first, those
    // typed after it follow it (a slot tapped between two scans).
    KeyRoad::addTapHold(
        this,
        [this](QWidget* window, QMouseEvent* tap) {
            if (!_inputBlocker->isVisible() || !_controller->isMutatingDraft() ||
                window->childAt(tap->position().toPoint()) != _inputBlocker) {
                return false;
            }
            holdTapUntilLinesWritten(*_controller, window, tap);
            return true;
        },
        this);

    connect(_controller.get(), &BillingDashboardController::changed, this, [this] { _refresh(); });
    connect(&app.appearance, &AppearanceService::changed, this, [this] {
        _applyAppearance();
        // Pages colour some parts when they are built: build the shown one
        // again in the new colours.
        _pageKey.reset();
        _refresh();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                switch (state) {
                    case Qt::ApplicationActive:
                        _controller->_didChangeAppLifecycleState(AppLifecycleState::resumed);
                        break;
                    case Qt::ApplicationInactive:
                        _controller->_didChangeAppLifecycleState(AppLifecycleState::inactive);
                        break;
                    case Qt::ApplicationHidden:
                        _controller->_didChangeAppLifecycleState(AppLifecycleState::hidden);
                        break;
                    case Qt::ApplicationSuspended:
                        _controller->_didChangeAppLifecycleState(AppLifecycleState::paused);
                        break;
                }
            });
    // Dialogs shown and hidden over this screen (the focus goes back to
    // their opener).
    qApp->installEventFilter(this);
    // Anywhere in this window, the host window itself included: the focus
    // may rest outside the screen for a moment after a page is replaced.
    KeyRoad::add(KeyStage::openingHold, "openingHurries", this, [this](KeyVisit& visit) {
        // A key typed while the screen is still being drawn acts on the
        // drawn screen (while the keys are held, the hold hurries it on).
        if (visit.isPress() && isVisible() && !_keyHold) {
            _finishOpening();
        }
        return false;
    });
    KeyRoad::add(KeyStage::sectionKeys, "sectionKeys", this, [this](KeyVisit& visit) {
        if (!visit.isPress() || !isVisible() || !_handleShortcut(*visit.event, false)) {
            return false;
        }
        // Not while a line change is written: the key waits for it.
        if (_controller->isMutatingDraft()) {
            holdUntilLinesWritten(*_controller, visit);
            return true;
        }
        return _handleShortcut(*visit.event, true);
    });
    // A widget that goes while it has the focus (a page rebuilt for another
    // width, a closed sheet) leaves it on the host window: it comes back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now == window() || (layerOf(now) == window() && !isAncestorOf(now))) {
            _focusPageAfterFrame(true);
        }
    });

    _applyAppearance();
    _desktop = width() >= kDesktopMinWidth;
    // The loads start first, and the screen is drawn over the next turns of
    // the event loop: the shell, the page, its frame. A click that opens
    // Billing Mode returns to the event loop at once and no turn holds it
    // long. The screen paints once its page is in, so the window never shows
    // a part of it.
    _opening = Opening::shell;
    setUpdatesEnabled(false);
    // Hidden bars are neither styled nor laid out when the screen is shown.
    _appBar->hide();
    _bottomBar->hide();
    _controller->start();
    // A timer, not a queued call: the events and timers already waiting
    // (input, a repaint elsewhere) run between the steps.
    _openingStep.setSingleShot(true);
    _openingStep.setInterval(0);
    connect(&_openingStep, &QTimer::timeout, this, [this] { _continueOpening(); });
    _openingStep.start();
    _partsStep.setSingleShot(true);
    _partsStep.setInterval(0);
    connect(&_partsStep, &QTimer::timeout, this, [this] {
        auto* steps = dynamic_cast<PageInSteps*>(_page.data());
        if (steps && steps->buildNextPart()) {
            _partsStep.start();
            return;
        }
        _releaseWhenWhole();
    });
    _releaseStep.setSingleShot(true);
    _releaseStep.setInterval(0);
    connect(&_releaseStep, &QTimer::timeout, this, [this] { _releaseIfLaidOut(); });
    _holdLimit.setObjectName(QStringLiteral("dashboardWindowHoldLimit"));
    _holdLimit.setSingleShot(true);
    _holdLimit.setInterval(kWindowHoldLimit);
    connect(&_holdLimit, &QTimer::timeout, this, [this] {
        // The first frame always shows the open bills: until the store's
        // essential part (with the drafts) is in, the window keeps what it
        // showed, however long that takes; the store's arrival asks again.
        if (_controller->storeLoaded() || _controller->storeLoadError()) {
            _releaseHeldWindow();
        }
    });
}

bool BillingDashboardScreen::_pageWhole() const {
    const auto* steps = dynamic_cast<const PageInSteps*>(_page.data());
    return !steps || steps->whole();
}

void BillingDashboardScreen::_releaseWhenWhole() {
    if (!_heldWindow || isOpening() || !_pageWhole() ||
        !(_controller->storeLoaded() || _controller->storeLoadError())) {
        return;  // the store's arrival (or the page's last part) asks again
    }
    // A turn later: the page has taken the store's change as well.
    _releaseStep.start();
}

void BillingDashboardScreen::_releaseIfLaidOut() {
    if (!_heldWindow) {
        return;
    }
    // Layouts asked for run now, not after the first paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A part shown a turn later (a widget added to a shown layout) gets its
    // place then.
    constexpr int kLooks = 10;
    if (!_pageLaidOut() && ++_releaseLooks < kLooks) {
        _releaseStep.start();
        return;
    }
    _releaseHeldWindow();
}

bool BillingDashboardScreen::_pageLaidOut() const {
    if (!_page || !_page->isVisible() || _body->width() != width()) {
        return false;
    }
    // The page fills its frame's view (up to its section's width).
    const QScrollArea* frame = nullptr;
    for (const QWidget* up = _page->parentWidget(); up && up != _body && !frame;
         up = up->parentWidget()) {
        frame = qobject_cast<const QScrollArea*>(up);
    }
    if (!frame) {
        return true;
    }
    const QWidget* view = frame->viewport();
    const int maxWidth = frame->property("maxWidth").toInt();
    const int wanted = maxWidth > 0 ? std::min(maxWidth, view->width()) : view->width();
    return view->width() > 0 && _page->width() >= wanted - 1 &&
           frame->widget()->width() == view->width();
}

void BillingDashboardScreen::_releaseHeldWindow() {
    _releaseStep.stop();
    _holdLimit.stop();
    if (_heldWindow) {
        _heldWindow->setUpdatesEnabled(true);
    }
    _heldWindow = nullptr;
}

void BillingDashboardScreen::_handHeldKeysOn(int tries) {
    if (!_keyHold) {
        return;
    }
    // Keys typed meanwhile go to the page's first field, as typed: once the
    // page is shown (a part added to a shown layout shows a turn later) and
    // its field has the focus, the hold going on until then so no key
    // passes another.
    _focusPage(false);
    const QWidget* focused = QApplication::focusWidget();
    const bool ready = focused && focused->isVisible() && _page && _page->isAncestorOf(focused);
    constexpr int kTries = 20;
    if (!ready && tries < kTries) {
        QPointer<BillingDashboardScreen> self(this);
        QTimer::singleShot(0, this, [self, tries] {
            if (self) {
                self->_handHeldKeysOn(tries + 1);
            }
        });
        return;
    }
    _releaseHeldKeys();
}

void BillingDashboardScreen::_releaseHeldKeys() {
    // Taken out first: the keys handed on come back through this screen. A
    // hold the page took over (keys waiting for an entry's lookup) is the
    // page's to end.
    if (const QPointer<KeyHold> hold = std::exchange(_keyHold, nullptr)) {
        hold->end(HoldReason::opening, this);
    }
}

void BillingDashboardScreen::_finishOpening() {
    while (_opening != Opening::done) {
        _continueOpening();
    }
    _openingStep.stop();
}

void BillingDashboardScreen::_continueOpening() {
    switch (_opening) {
        case Opening::shell:
            _opening = Opening::page;
            _appBar->show();
            _refresh();
            _openingStep.start();
            return;
        case Opening::page:
            // Made in one turn (a page that can, with only its first part),
            // framed in the next; its other parts go in one a turn after.
            _opening = Opening::frame;
            _context->pagesBuildInSteps = true;
            _makeOpeningPage();
            _context->pagesBuildInSteps = false;
            _openingStep.start();
            return;
        case Opening::frame:
            _opening = Opening::done;
            _refreshPage(_controller->storeLoadError().has_value());
            setUpdatesEnabled(true);
            _handHeldKeysOn(0);
            _partsStep.start();
            _releaseWhenWhole();
            return;
        case Opening::done:
            return;
    }
}

BillingDashboardScreen::~BillingDashboardScreen() {
    if (_keyHold && _keyHold->owner(HoldReason::opening) == this) {
        _keyHold->discard();
    }
    if (_leavingHold && _leavingHold->owner(HoldReason::opening) == this) {
        // What was typed since "Close" goes on a turn later, once this
        // screen has gone, to what has the keys then.
        KeyHold* hold = _leavingHold;
        KeyHold::begin(qobject_cast<QWidget*>(hold->parent()), HoldReason::opening, hold);
        QTimer::singleShot(0, hold, [hold] { hold->end(HoldReason::opening, hold); });
    }
    // Pages, menus and dialogs hold the context: they go before the
    // controller does, and so do the counter's entries.
    _unframedPage.reset();
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    delete findChild<BillingCounter*>(QString(), Qt::FindDirectChildrenOnly);
    _releaseHeldWindow();
}

void BillingDashboardScreen::_applyAppearance() {
    setStyleSheet(dashboardStyleSheet(_app.appearance.lightMode()));
}

// ---- Refresh

void BillingDashboardScreen::_refresh() {
    if (_opening == Opening::shell) {
        return;  // drawn by _continueOpening, as the state then is
    }
    const bool failed = _controller->storeLoadError().has_value();
    if (_appBar->property("compact") != QVariant(!_desktop)) {
        _appBar->setProperty("compact", !_desktop);
        // The compact look colours the bar's labels and buttons too.
        repolishTree(_appBar);
    }
    _refreshAppBar(failed);
    _refreshPastDateStrip(failed);
    _refreshGuideBanner(failed);
    _refreshPage(failed);
    _refreshBottomBar(failed);
    const bool blocked = _controller->isMutatingDraft();
    _inputBlocker->setGeometry(rect());
    _inputBlocker->setVisible(blocked);
    if (blocked) {
        _inputBlocker->raise();
    }
    _releaseWhenWhole();
}

void BillingDashboardScreen::_refreshPastDateStrip(bool failed) {
    const auto warning = failed ? std::nullopt : _controller->_pastBillingDateWarning();
    const bool wasVisible = _pastDateStrip->isVisible();
    _pastDateStrip->setVisible(warning.has_value());
    if (!warning) {
        return;
    }
    _pastDateTitle->setText(QString::fromStdString(warning->first));
    _pastDateText->setText(QString::fromStdString(warning->second));
    if (!wasVisible && isVisible()) {
        // Announced to assistive technology as it appears.
        QAccessibleEvent event(_pastDateStrip, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void BillingDashboardScreen::_refreshGuideBanner(bool failed) {
    _guideBanner->setVisible(!failed && _controller->guideMode());
}

// ---- Sections, help and leaving

QCoro::Task<void> BillingDashboardScreen::_selectBottomIndex(int index) {
    QPointer<BillingDashboardController> controller(_controller.get());
    auto showGuide = _context->showGuide;
    auto selecting = selectBottomIndex(controller, index, std::move(showGuide));
    co_await selecting;
}

QCoro::Task<void> BillingDashboardScreen::_openOfflineHelp() {
    QPointer<BillingDashboardScreen> self(this);
    auto asking = OfflineHelpDialog::show(this, _controller->selectedSectionIndex(),
                                          _controller->guideMode());
    const std::optional<HelpDestination> chosen = co_await asking;
    if (!chosen || !self) {
        co_return;
    }
    switch (*chosen) {
        case HelpDestination::billing:
            co_await _selectBottomIndex(BillingDashboardSection::billing);
            break;
        case HelpDestination::products:
            co_await _selectBottomIndex(BillingDashboardSection::products);
            break;
        case HelpDestination::stock:
            co_await _selectBottomIndex(BillingDashboardSection::stock);
            break;
        case HelpDestination::parties:
            co_await _selectBottomIndex(BillingDashboardSection::partiesAndLedgers);
            break;
        case HelpDestination::reports:
            co_await _selectBottomIndex(BillingDashboardSection::reportsAndExpenses);
            break;
        case HelpDestination::printer:
            _openPrinterSettingsSheet();
            break;
        case HelpDestination::backup:
            _openBackupRestoreSheet();
            break;
        case HelpDestination::owner:
            _openTool(_options.tools.openOwnerVerification, QStringLiteral("Owner Verification"));
            break;
        case HelpDestination::guide:
            co_await _controller->_setGuideMode(!_controller->guideMode());
            break;
    }
}

bool BillingDashboardScreen::_entriesWaiting() const {
    const auto* counter = findChild<BillingCounter*>(QString(), Qt::FindDirectChildrenOnly);
    return counter && counter->controller().isAddingItem();
}

QCoro::Task<void> BillingDashboardScreen::_handleBackNavigation() {
    // Not while a line is written or an entry of the counter waits for its
    // turn: the entry is the cashier's until it lands or is named, and the
    // cashier is told why nothing closes.
    if (_closing) {
        co_return;
    }
    if (_entriesWaiting()) {
        showSnackBar(this, QString::fromLatin1(kItemStillBeingAdded));
        co_return;
    }
    if (_controller->isMutatingDraft()) {
        co_return;
    }
    QPointer<BillingDashboardScreen> self(this);
    _closing = true;
    // A scan is never an answer to it, on any section: it is an entry.
    setProperty(BillingCounter::kGuardsScans, true);
    auto asking = _confirmCloseBillingMode();
    const bool close = co_await asking;
    if (!self) {
        co_return;
    }
    _closing = false;
    setProperty(BillingCounter::kGuardsScans, false);
    // Refused as well when an entry scanned while the question showed is
    // still waiting: it lands, and the cashier closes again.
    if (close && !_entriesWaiting() && _leave()) {
        // What was typed since "Close" waits until this screen has gone
        // (its counter with it), and then goes to the mode selection.
        co_return;
    }
    if (const QPointer<KeyHold> hold = std::exchange(_leavingHold, nullptr)) {
        hold->end(HoldReason::opening, this);
    }
}

QCoro::Task<bool> BillingDashboardScreen::_confirmCloseBillingMode() {
    QPointer<BillingDashboardScreen> self(this);
    // An entry scanned while the question shows is the cashier's until it
    // lands: "Close" waits for it, and says so.
    auto asking = askConfirmation(
        this, QStringLiteral("confirmDialog"), QStringLiteral("Close billing mode?"),
        QStringLiteral("Any active bills and GTC drafts will stay saved. Close billing mode now?"),
        QStringLiteral("Close"), "primary",
        [self] {
            return self && self->_entriesWaiting() ? QString::fromLatin1(kItemStillBeingAdded)
                                                   : QString();
        },
        [self] {
            // A scan typed behind "Close" reaches the window before this
            // page goes: it waits, and the mode selection names it.
            if (self) {
                self->_leavingHold = &KeyHold::begin(self->window(), HoldReason::opening, self);
            }
        });
    const bool close = co_await asking;
    co_return close;
}

bool BillingDashboardScreen::_leave() {
    Navigator* navigator = Navigator::of(this);
    return navigator && navigator->top() == this && navigator->pop();
}

void BillingDashboardScreen::_run(QCoro::Task<void> task) {
    QPointer<BillingDashboardScreen> self(this);
    // A failure nobody else reports (a setting that did not reach the disk,
    // for one) is shown; nothing escapes to the event loop.
    detach(std::move(task), [self](std::exception_ptr error) {
        if (self) {
            showSnackBar(self, QString::fromStdString(async_detail::errorText(error)));
        }
    });
}

QCoro::Task<void> BillingDashboardScreen::_maybeShowGuideToggleIntro() {
    QPointer<BillingDashboardScreen> self(this);
    SettingsStore& settings = _app.settings;
    if (settings.getBool(kGuideToggleIntroShownKey).value_or(false)) {
        co_return;
    }
    // The help button may not be laid out yet: a few looks, 80 ms apart.
    bool laidOut = false;
    for (int check = 0; check < 8 && self; ++check) {
        if (_helpAction->isVisible() && _helpAction->width() > 0) {
            laidOut = true;
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(80));
    }
    if (!self || !laidOut) {
        co_return;  // tried again on the next opening
    }
    std::vector<GuideStep> steps{
        {_helpAction->objectName(), QStringLiteral("Guide Mode"),
         QStringLiteral("Open this help button to search offline instructions. You can also turn "
                        "on Guide Mode from the help panel: supported controls explain what they "
                        "do instead of running the action. Turn Guide Mode off to use them "
                        "normally.")}};
    auto showing = GuideOverlay::show(
        this, std::move(steps), [&settings] { settings.setBool(kGuideToggleIntroShownKey, true); });
    co_await showing;
    if (self) {
        _focusPageAfterFrame(false);
    }
}

// ---- Layout, focus and keys

void BillingDashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool desktop = event->size().width() >= kDesktopMinWidth;
    if (desktop != _desktop) {
        _desktop = desktop;
        _refresh();
    }
    _inputBlocker->setGeometry(rect());
}

void BillingDashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (isOpening() && !_heldWindow && window() != this) {
        // The window keeps what it showed (the screen this one replaces)
        // until this one is drawn whole, rather than its bare background.
        _heldWindow = window();
        _heldWindow->setUpdatesEnabled(false);
        _holdLimit.start();
    }
    if (isOpening() && !_keyHold && window() != this) {
        // A key typed now belongs to the page still to be made: it waits
        // for the page's first field, and hurries the page along. The hold
        // that the mode card started goes on as this screen's.
        _keyHold = &KeyHold::begin(window(), HoldReason::opening, this);
        _keyHold->setOnFirstKey([this] { _finishOpening(); });
    }
    if (!_introStarted) {
        _introStarted = true;
        _run(_maybeShowGuideToggleIntro());
    }
    // The shortcuts work without a click first.
    if (!focusWidget() || !isAncestorOf(focusWidget())) {
        setFocus();
    }
    _focusPageAfterFrame(false);
}

void BillingDashboardScreen::_focusPageAfterFrame(bool onlyWhenLost) {
    QPointer<BillingDashboardScreen> self(this);
    QTimer::singleShot(0, this, [self, onlyWhenLost] {
        if (!self) {
            return;
        }
        self->_focusPage(onlyWhenLost);
    });
}

void BillingDashboardScreen::_focusPage(bool onlyWhenLost) {
    if (!isVisible() || dialogAnsweringOver(this) || QApplication::activePopupWidget()) {
        return;
    }
    if (onlyWhenLost) {
        const QWidget* focused = QApplication::focusWidget();
        const bool lost =
            !focused || focused == window() ||
            (layerOf(focused) == window() && focused != this && !isAncestorOf(focused));
        if (!lost || QApplication::activeWindow() != window()) {
            return;
        }
    }
    if (!_page || !focusFirstField(_page)) {
        // A page without fields: its first button shows where the keys go.
        QWidget* control = firstControl(_page);
        (control ? control : static_cast<QWidget*>(this))->setFocus(Qt::OtherFocusReason);
    }
}

void BillingDashboardScreen::_noteDialogOpener() {
    // A new dialog: the keeper of the last one's keys ends.
    delete findChild<FocusKeeper*>(QStringLiteral("focusKeeper"), Qt::FindDirectChildrenOnly);
    // The control that has the keys as a dialog opens opened it (the window
    // keeps it while the dialog has the keys). A dialog that follows another
    // one (the PIN a commit asks after its form) finds the keys still, or
    // again, on that control, or on nothing of the screen: the chain's first
    // opener stays noted.
    QWidget* focused = window()->focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        return;
    }
    _dialogOpener = focused;
    _dialogOpenerPage = _page;
    _dialogOpenerPath = widgetPathOf(_page, focused);
}

bool BillingDashboardScreen::_openedFromTheBars() const {
    // A control of the app bar (Help, reached by Tab) opened the dialog: the
    // keys go back to it, as they went there, and a scan typed there still
    // goes to the bill.
    QWidget* opener = _dialogOpener;
    return opener && isAncestorOf(opener) && _page && !_page->isAncestorOf(opener) &&
           opener->isVisible();
}

void BillingDashboardScreen::_focusOpenerAfterFrame() {
    // Where the keys go when a dialog closes: to the control that opened it,
    // or its twin when the page drew it anew while the dialog was open; when
    // the dialog's work hid or replaced it (it deleted the last product of a
    // search, or put "Close" in the place of "Start"), to the nearest
    // control of the page that stays, measured from where it stood; to the
    // page's first field when nothing of it is in sight.
    QPointer<BillingDashboardScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible() || dialogAnsweringOver(self) ||
            QApplication::activePopupWidget()) {
            return;
        }
        QWidget* opener = self->_dialogOpener;
        if (opener && !self->isAncestorOf(opener)) {
            opener = nullptr;
        }
        const bool samePage = self->_page && self->_page == self->_dialogOpenerPage;
        QWidget* twin = samePage ? widgetAtPath(self->_page, self->_dialogOpenerPath) : nullptr;
        QWidget* focused = focusIfAble(opener) ? opener : focusIfAble(twin) ? twin : nullptr;
        if (!focused && samePage && opener) {
            focused = nearestControlThatStays(
                self->_page, QRect(opener->mapTo(opener->window(), QPoint(0, 0)), opener->size()),
                isInputField(opener), opener);
            if (focused) {
                focused->setFocus(Qt::OtherFocusReason);
                scrollIntoView(focused);
            }
        }
        if (!focused) {
            self->_focusPageAfterFrame(false);
            return;
        }
        // The dialog's work may still hide or replace the control once its
        // commit is in, in one redraw of the page or several: the keeper
        // hands the keys on each time, until the user moves them on or the
        // next dialog opens.
        delete self->findChild<FocusKeeper*>(QStringLiteral("focusKeeper"),
                                             Qt::FindDirectChildrenOnly);
        BillingDashboardScreen* screen = self;
        new FocusKeeper(
            screen, self->_page, focused,
            [self]() -> QWidget* { return self ? self->_page : nullptr; },
            [self] {
                if (self) {
                    self->_focusPage(false);
                }
            });
    });
}

bool BillingDashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && isVisible()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        // A dialog over this screen's window: drawn in it, or (with no
        // window to draw it in when it came) a window of its own.
        const bool overWindow =
            dialog && (isDrawnDialog(dialog) ? dialog->window() == window()
                                             : dialog->isWindow() && dialog->parentWidget() &&
                                                   dialog->parentWidget()->window() == window());
        if (overWindow) {
            if (event->type() == QEvent::Show) {
                _noteDialogOpener();
            } else if (_controller->selectedSectionIndex() == BillingDashboardSection::billing &&
                       !_openedFromTheBars()) {
                // The counter is ready for the next scan: the product field
                // (a page that wants another field asks after this).
                _focusPageAfterFrame(false);
            } else {
                _focusOpenerAfterFrame();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool BillingDashboardScreen::_handleShortcut(const QKeyEvent& event, bool act) {
    // No shortcuts on the failure page.
    if (_controller->storeLoadError()) {
        return false;
    }
    // Keypad keys carry the keypad modifier and never match: the digits are
    // the main row's. Shift, Meta and any second modifier rule a key out.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::GroupSwitchModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool alt = modifiers == Qt::AltModifier;
    const int key = event.key();
    if ((ctrl || alt) && key >= Qt::Key_1 && key <= Qt::Key_8) {
        if (act) {
            _run(_selectBottomIndex(key - Qt::Key_1));
        }
        return true;
    }
    if (!ctrl) {
        return false;
    }
    if (!act) {
        return key == Qt::Key_B || key == Qt::Key_P || key == Qt::Key_D || key == Qt::Key_Comma;
    }
    switch (key) {
        case Qt::Key_B:
            _openBackupRestoreSheet();
            return true;
        case Qt::Key_P:
            _openPrinterSettingsSheet();
            return true;
        case Qt::Key_D:
            _openBillingDatePicker();
            return true;
        case Qt::Key_Comma:
            if (_controller->selectedSectionIndex() == BillingDashboardSection::billing) {
                _openSlotSettings();
            }
            return true;
        default:
            return false;
    }
}

}  // namespace lumbrisk
