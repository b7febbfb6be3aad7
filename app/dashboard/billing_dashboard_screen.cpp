/*
 * Draws the shell around the billing pages and turns clicks, keys and window events into
 * controller calls. State flows one way: a handler starts a coroutine through _run, the
 * controller's changed signal leads to _refresh, and that brings the bars, strip, banner and page
 * in line with the controller. The page is kept while its key stays the same, so ordinary
 * refreshes do not lose what the user typed. Pages and tools share one ShellContext, which refers
 * to the controller; the constructor fills it before the first page is built and the destructor
 * removes the widgets before it goes.
 */
#include "dashboard/billing_dashboard_screen.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "account/account_config.h"
#include "async/detach.h"
#include "billing/checkout_widget_ui.h"
#include "core/timestamp.h"
#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/billing_dashboard_records.h"
#include "dashboard/dashboard_alerts.h"
#include "dashboard/dashboard_app_ports.h"
#include "dashboard/dashboard_checkout.h"
#include "dashboard/dashboard_flow_services.h"
#include "dashboard/dashboard_formats.h"
#include "dashboard/dashboard_kit.h"
#include "dashboard/dashboard_record_services.h"
#include "dashboard/dashboard_section_pages.h"
#include "dashboard/dashboard_section_routing.h"
#include "dashboard/dashboard_slot_print_views.h"
#include "dashboard/dashboard_slot_prints.h"
#include "platform/settings_store.h"
#include "startup/app_context.h"
#include "startup/appearance_service.h"
#include "startup/guide_overlay.h"
#include "startup/offline_help.h"
#include "startup/windows_app_launch_service.h"
#include "ui/dialog_awaiters.h"
#include "ui/dialogs.h"
#include "ui/focus_kit.h"
#include "ui/navigator.h"
#include "ui/screen_fit.h"
#include "ui/theme.h"

namespace lumbrisk {

namespace {

// Prints through the progress overlay if the slot prints still exist, else directly. The arguments
// are taken by value so the coroutine frame owns them: the lambda that calls this may be gone by
// the time the print ends.
QCoro::Task<bool> printPaidBillWithProgress(
    QPointer<DashboardSlotPrints> prints, std::function<QCoro::Task<bool>(PaidBillPrintJob)> direct,
    PaidBillPrintJob job) {
    if (!prints) {
        auto printing = direct(std::move(job));
        const bool printed = co_await printing;
        co_return printed;
    }
    // Copied out before job moves into the lambda, after which its progressText could not be
    // relied on.
    std::string message = job.progressText;
    std::function<QCoro::Task<bool>()> run = [direct, job = std::move(job)] { return direct(job); };
    auto running = prints->_withPrintProgress<bool>(std::move(message), std::move(run));
    const bool printed = co_await running;
    co_return printed;
}

// A checkout that is gone yields a default-built EstimateBuild rather than a call through a null
// pointer. The draft is taken by value, so it lives as long as the coroutine.
QCoro::Task<EstimateBuild> buildEstimateWith(QPointer<DashboardCheckout> checkout, BillDraft draft,
                                             std::int64_t slot, double tip) {
    EstimateBuild build;
    if (checkout) {
        build = checkout->_buildEstimate(draft, slot, tip);
    }
    co_return build;
}

// Once this setting is true, _maybeShowGuideToggleIntro returns without showing the intro.
constexpr const char* kGuideToggleIntroShownKey = "billingGuideToggleIntroShown";

// The length is passed along because a string_view need not end in a null character.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A title as button and menu text, where "&" would mark a mnemonic.
QString buttonText(std::string_view text) {
    return qText(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Section icons by index: the outlined form, and the filled form of the
// selected section.
struct SectionIcon {
    const char* outlined;
    const char* filled;
};
// Read with a section's index, so the rows must follow the order of the section indexes. A row
// left out would hold null pointers, from which qText cannot make a string_view.
constexpr SectionIcon kSectionIcons[DashboardSections::kCount] = {
    {"\u25A2", "\u25A3"},  // dashboard
    {"\u2637", "\u2630"},  // receipt
    {"\u263A", "\u263B"},  // group
    {"\u25A1", "\u25A0"},  // inventory box
    {"\u2302", "\u2302"},  // warehouse
    {"\u2315", "\u2315"},  // search list
    {"\u2606", "\u2605"},  // ticket
    {"\u25D4", "\u25D5"},  // statistics chart
};

// Lays its one child at the top, centred and no wider than `maxWidth`, when
// the space is more than `maxWidth` plus 48; otherwise across the full width.
class ConstrainedBody final : public QWidget {
public:
    // Taking the child as its own means that deleting the frame deletes the page too; _refreshPage
    // detaches the page first when it wants to keep it.
    ConstrainedBody(QWidget* child, int maxWidth) : _child(child), _maxWidth(maxWidth) {
        setObjectName(QStringLiteral("pcConstrainedBody"));
        child->setParent(this);
    }
    QSize sizeHint() const override { return _child->sizeHint(); }
    QSize minimumSizeHint() const override { return _child->minimumSizeHint(); }

protected:
    // There is no layout inside, so this is where the child gets its place. With a maxWidth of
    // 1000, a width of 1048 is still filled completely, while 1100 puts the child at x 50 with
    // 1000 across. A maxWidth of 0 means no limit.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int width = event->size().width();
        const int height = event->size().height();
        if (_maxWidth > 0 && width > _maxWidth + 48) {
            _child->setGeometry((width - _maxWidth) / 2, 0, _maxWidth, height);
        } else {
            _child->setGeometry(0, 0, width, height);
        }
    }

private:
    QWidget* _child;
    int _maxWidth;
};

// Tab can reach the button but a click does not move the focus to it, so the page's field keeps
// the keys. The button has no parent until the app bar's layout takes it.
QToolButton* appBarAction(const QString& name, const QString& glyph) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(glyph);
    setRole(button, "appBarAction");
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

// The order below matters. The records, the context and the services refer to the controller, so
// it is made before them; the context then gets its slot prints and checkout, the widgets follow,
// and start() runs last.
BillingDashboardScreen::BillingDashboardScreen(AppContext& app, BillingDashboardOptions options,
                                               QWidget* parent)
    : QWidget(parent), _app(app), _options(std::move(options)), _ui(app.dashboardPorts.ui()) {
    setObjectName(QStringLiteral("billingModeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    _ui.setScreen(this);
    _ui.setHooks(_options.dialogs);
    _controller = std::make_unique<BillingDashboardController>(app.dashboardPorts.ports());
    _recordServices = std::make_unique<DashboardRecordServices>(app, this);
    // The controller's child: it goes with it.
    _records = new BillingDashboardRecords(*_controller, _recordServices->ports());
    // The callbacks in the context may be called after the screen is gone, for example by a task
    // that was waiting, so they check this pointer first.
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
            // False lets the caller go on with its action; true means the guide was shown in its
            // place.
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
    // The Billing page's purchase slot has passed the history checks.
    _context->pushPurchaseHistory = [self] {
        // Looked up when called, as the screen need not sit in a navigator while it is being
        // built. Without one, nothing opens.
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
    // The context borrows this pointer, so _slotPrintHost must stay alive as long as pages may
    // print.
    _context->slotPrints = &_slotPrintHost->prints();
    // The paid bill prints under the same "Printing" overlay as the slot
    // prints; the estimate is built as the sale would build the bill.
    CheckoutPrinting printing = printerServiceCheckoutPrinting(app.printer, this);
    // The lambda takes a copy of the present printPaidBill before the member is replaced. Calling
    // the member itself from inside would lead back to this lambda.
    printing.printPaidBill = [prints = QPointer<DashboardSlotPrints>(_context->slotPrints),
                              direct = printing.printPaidBill](PaidBillPrintJob job) {
        return printPaidBillWithProgress(prints, direct, std::move(job));
    };
    _context->checkout = attachDashboardCheckout(*_controller, this, _context->showOverlayMessage,
                                                 std::move(printing));
    // Set after attachDashboardCheckout because it needs the checkout that call returned. The weak
    // pointers let the prints and the checkout refer to each other without keeping either alive.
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
    _inputBlocker->hide();

    connect(_controller.get(), &BillingDashboardController::changed, this, [this] { _refresh(); });
    connect(&app.appearance, &AppearanceService::changed, this, [this] {
        _applyAppearance();
        // Pages colour some parts when they are built: build the shown one
        // again in the new colours.
        _pageKey.reset();
        _refresh();
    });
    // Active becomes resumed and Suspended becomes paused; the other two keep their names. There
    // is no default branch, so a compiler warning can point out a state that is not handled.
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
    // Installed on the application, so keys are seen before the focused widget gets them, and
    // dialogs can be noticed as they hide. eventFilter sorts out what belongs to this window.
    qApp->installEventFilter(this);
    // A widget that goes while it has the focus (a page rebuilt for another
    // width, a closed sheet) leaves it on the host window: it comes back.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The three cases are no focus at all, focus on the host window, and focus elsewhere in
        // this window. Focus inside a dialog is none of these, since a dialog is a window of its
        // own.
        if (!now || now == window() || (now->window() == window() && !isAncestorOf(now))) {
            _focusPageAfterFrame(true);
        }
    });

    _applyAppearance();
    // A first value from the width at construction; resizeEvent corrects it once the screen has
    // its real size.
    _desktop = width() >= kDesktopMinWidth;
    _refresh();
    // Last, so that a changed signal raised while starting finds the widgets in place and the
    // first page built.
    _controller->start();
}

// Left to Qt, the child widgets would be deleted in the QWidget destructor, which runs after the
// members of this class have been destroyed. Deleting them here keeps the controller and the
// context valid for whatever a page does as it closes.
BillingDashboardScreen::~BillingDashboardScreen() {
    // Pages, menus and dialogs hold the context: they go before the
    // controller does.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void BillingDashboardScreen::_applyAppearance() {
    setStyleSheet(dashboardStyleSheet(_app.appearance.lightMode()));
}

// ---- App bar

void BillingDashboardScreen::_buildAppBar() {
    // The controls of both layouts are made once here, and _refreshAppBar shows those the current
    // layout needs. The pointers thus stay valid when the window crosses the desktop width.
    _appBar = new QWidget;
    _appBar->setObjectName(QStringLiteral("dashboardAppBar"));
    _appBar->setAttribute(Qt::WA_StyledBackground);
    _appBar->setFixedHeight(50);
    auto* row = new QHBoxLayout(_appBar);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);

    _back = new QToolButton;
    _back->setObjectName(QStringLiteral("dashboardBack"));
    _back->setText(QStringLiteral("\u2190"));
    _back->setToolTip(QStringLiteral("Back"));
    _back->setAutoRaise(true);
    connect(_back, &QToolButton::clicked, this, [this] {
        if (_controller->storeLoadError()) {
            _leave();  // the failure page has no back guard
        } else {
            _run(_handleBackNavigation());
        }
    });
    row->addWidget(_back);

    _brandIcon = new QLabel(QStringLiteral("\u25A4"));
    _brandIcon->setObjectName(QStringLiteral("dashboardBrandIcon"));
    _brandText = new QLabel(QStringLiteral("Lumbrisk"));
    _brandText->setObjectName(QStringLiteral("dashboardBrandText"));
    _compactTitle = new QLabel(QStringLiteral("Billing Mode"));
    _compactTitle->setObjectName(QStringLiteral("dashboardCompactTitle"));
    // With no minimum width and its size hint ignored, a long title is cut instead of pushing the
    // action buttons out of a narrow window.
    _compactTitle->setMinimumWidth(0);
    _compactTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const WindowsAppLaunchContext launch = WindowsAppLaunchService::inspect();
    _versionBadge =
        new QLabel(QStringLiteral("v") + QString::fromLatin1(kAppVersionText) +
                   QStringLiteral(" | ") + WindowsAppLaunchService::launchKindLabel(launch));
    _versionBadge->setObjectName(QStringLiteral("desktopVersionBadge"));
    _versionBadge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    _versionBadge->setMinimumWidth(40);
    row->addWidget(_brandIcon);
    row->addWidget(_brandText);
    row->addWidget(_compactTitle, 1);
    row->addWidget(_versionBadge, 0, Qt::AlignVCenter);

    // The desktop strip: date chip, section selector, Tools.
    _topBar = new QWidget;
    _topBar->setObjectName(QStringLiteral("desktopBillingTopBar"));
    auto* bar = new QHBoxLayout(_topBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    _dateChip = new QPushButton;
    _dateChip->setObjectName(QStringLiteral("desktopDateChip"));
    auto* chip = new QHBoxLayout(_dateChip);
    chip->setContentsMargins(6, 0, 10, 0);
    chip->setSpacing(8);
    _dateChipIcon = new QLabel;
    _dateChipIcon->setObjectName(QStringLiteral("desktopDateChipIcon"));
    _dateChipIcon->setFixedSize(20, 20);
    _dateChipIcon->setAlignment(Qt::AlignCenter);
    _dateChipDate = new QLabel;
    _dateChipDate->setObjectName(QStringLiteral("desktopDateChipDate"));
    _dateChipTime = new QLabel;
    _dateChipTime->setObjectName(QStringLiteral("desktopDateChipTime"));
    // The mouse passes through the labels, so hover and press reach the chip as if they were its
    // own text.
    for (QLabel* label : {_dateChipIcon, _dateChipDate, _dateChipTime}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->addWidget(label);
    }
    connect(_dateChip, &QPushButton::clicked, this, [this] { _openBillingDatePicker(); });
    _sectionSelector = new QPushButton;
    _sectionSelector->setObjectName(QStringLiteral("desktopSectionSelector"));
    _sectionSelector->setToolTip(QStringLiteral("Open screen"));
    auto* selector = new QHBoxLayout(_sectionSelector);
    selector->setContentsMargins(0, 0, 12, 0);
    selector->addStretch();
    _sectionSelectorDot = new QLabel;
    _sectionSelectorDot->setObjectName(QStringLiteral("desktopSectionSelectorDot"));
    setRole(_sectionSelectorDot, "logDot");
    _sectionSelectorDot->setFixedSize(9, 9);
    _sectionSelectorDot->setAttribute(Qt::WA_TransparentForMouseEvents);
    selector->addWidget(_sectionSelectorDot);
    connect(_sectionSelector, &QPushButton::clicked, this, [this] { _showSectionMenu(); });
    _toolsButton = new QPushButton(QStringLiteral("\u2261  Tools  \u25BE"));
    _toolsButton->setObjectName(QStringLiteral("desktopToolsButton"));
    _toolsButton->setToolTip(QStringLiteral("More tools"));
    connect(_toolsButton, &QPushButton::clicked, this, [this] { _showToolsMenu(); });
    bar->addWidget(_dateChip);
    bar->addWidget(_sectionSelector, 1);
    bar->addWidget(_toolsButton);
    row->addWidget(_topBar, 1);

    // Not routed through showGuideIfEnabled: the help panel is also where guide mode is switched
    // off, so it has to open in guide mode too.
    _helpAction = appBarAction(QStringLiteral("dashboardHelp"), QStringLiteral("?"));
    _helpAction->setToolTip(QStringLiteral("Help with this screen"));
    connect(_helpAction, &QToolButton::clicked, this, [this] { _run(_openOfflineHelp()); });
    _alertsAction = appBarAction(QStringLiteral("dashboardAlerts"), QStringLiteral("\u26A0"));
    connect(_alertsAction, &QToolButton::clicked, this, [this] {
        // An alert count that was not supplied counts as 0. In guide mode the click explains the
        // button and stops there.
        const int count = _options.tools.alertCount ? _options.tools.alertCount(*_context) : 0;
        if (_context->showGuideIfEnabled(DashboardSections::_appBarGuide("alerts", count))) {
            return;
        }
        _openTool(_options.tools.openAlerts, QStringLiteral("Alerts"));
    });
    _printerAction = appBarAction(QStringLiteral("dashboardPrinter"), QStringLiteral("\u2399"));
    _printerAction->setToolTip(QStringLiteral("Printer settings"));
    connect(_printerAction, &QToolButton::clicked, this, [this] {
        if (!_compactAction("printer")) {
            _openPrinterSettingsSheet();
        }
    });
    _backupAction = appBarAction(QStringLiteral("dashboardBackup"), QStringLiteral("\u21BB"));
    _backupAction->setToolTip(QStringLiteral("Backup and restore"));
    connect(_backupAction, &QToolButton::clicked, this, [this] {
        if (!_compactAction("backup")) {
            _openBackupRestoreSheet();
        }
    });
    _adminAction = appBarAction(QStringLiteral("dashboardAdmin"), QStringLiteral("\u26E8"));
    connect(_adminAction, &QToolButton::clicked, this, [this] {
        if (!_compactAction("admin")) {
            _openTool(_options.tools.openAdminSettings, QStringLiteral("Admin Control"));
        }
    });
    _dateAction = appBarAction(QStringLiteral("dashboardDate"), QStringLiteral("\u25A6"));
    connect(_dateAction, &QToolButton::clicked, this, [this] {
        if (!_compactAction("date")) {
            _openBillingDatePicker();
        }
    });
    _slotsAction = appBarAction(QStringLiteral("dashboardSlots"), QStringLiteral("\u2637"));
    _slotsAction->setToolTip(QStringLiteral("Slot settings"));
    connect(_slotsAction, &QToolButton::clicked, this, [this] {
        if (!_compactAction("slots")) {
            _openSlotSettings();
        }
    });
    for (QToolButton* action : {_helpAction, _alertsAction, _printerAction, _backupAction,
                                _adminAction, _dateAction, _slotsAction}) {
        row->addWidget(action);
    }
}

// Returns true when guide mode was on and the explanation was shown; the click handlers then skip
// their action. A new compact button has to test this first in the same way to take part in guide
// mode.
bool BillingDashboardScreen::_compactAction(const char* guideKey) {
    return _context->showGuideIfEnabled(DashboardSections::_appBarGuide(guideKey));
}

// Makes one checkable button per section, stored in the order of DashboardSections::all().
// _refreshBottomBar looks them up by section.index, so list position and index have to agree.
void BillingDashboardScreen::_buildBottomBar() {
    _bottomBar = new QWidget;
    _bottomBar->setObjectName(QStringLiteral("compactBottomBar"));
    _bottomBar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(_bottomBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    for (const DashboardSection& section : DashboardSections::all()) {
        auto* item = new QToolButton;
        item->setObjectName(QStringLiteral("bottomNavItem%1").arg(section.index));
        setRole(item, "bottomNavItem");
        item->setCheckable(true);
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const int index = section.index;
        // A checkable QToolButton flips its own mark before clicked is sent. The refresh sets the
        // marks back to the controller's section, so a click that does not lead to a change of
        // section leaves the bar as it was.
        connect(item, &QToolButton::clicked, this, [this, index] {
            // The selection mark follows the section, not the click.
            _refreshBottomBar(false);
            _run(_selectBottomIndex(index));
        });
        row->addWidget(item);
        _navItems.push_back(item);
    }
    // A child of the logs button, so it moves and hides with it. The list of buttons must be
    // filled first.
    _navLogDot = new QLabel(_navItems[BillingDashboardSection::logs]);
    _navLogDot->setObjectName(QStringLiteral("compactLogDot"));
    setRole(_navLogDot, "logDot");
    _navLogDot->setAttribute(Qt::WA_TransparentForMouseEvents);
    _navLogDot->hide();
}

// ---- Refresh

void BillingDashboardScreen::_refresh() {
    // A load error is read once and handed to the parts, so they agree on whether the failure page
    // is showing.
    const bool failed = _controller->storeLoadError().has_value();
    // A changed property does not make Qt apply the style rules again, so the tree is polished by
    // hand. The comparison keeps that work to switches of the layout.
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
    // raise() puts the blocker above the bars and the body, which are its siblings. It stops the
    // mouse; _handleShortcut tests the same flag for the shortcuts.
    const bool blocked = _controller->isMutatingDraft();
    _inputBlocker->setGeometry(rect());
    _inputBlocker->setVisible(blocked);
    if (blocked) {
        _inputBlocker->raise();
    }
}

void BillingDashboardScreen::_refreshAppBar(bool failed) {
    BillingDashboardController& c = *_controller;
    // While the load error stands, both layouts show the brand and hide the action buttons,
    // leaving Back as the way out of the bar.
    _brandIcon->setVisible(_desktop || failed);
    _brandText->setVisible(_desktop || failed);
    _compactTitle->setVisible(!_desktop && !failed);
    _versionBadge->setVisible(_desktop);
    _topBar->setVisible(_desktop && !failed);
    const bool guide = c.guideMode();
    _helpAction->setText(guide ? QStringLiteral("\u2753") : QStringLiteral("?"));
    _helpAction->setVisible(!failed);
    const int alerts = _options.tools.alertCount ? _options.tools.alertCount(*_context) : 0;
    _alertsAction->setToolTip(alerts > 0
                                  ? QString::number(alerts) + QStringLiteral(" active alerts")
                                  : QStringLiteral("Alerts"));
    _alertsAction->setText(
        alerts > 0 ? QStringLiteral("\u26A0 ") +
                         QString::fromStdString(alertBadgeText(static_cast<std::size_t>(alerts)))
                   : QStringLiteral("\u26A0"));
    _alertsAction->setVisible(!failed);
    _adminAction->setToolTip(c.adminEnabled() ? QStringLiteral("Admin control on")
                                              : QStringLiteral("Admin control"));
    _adminAction->setText(c.adminEnabled() ? QStringLiteral("\u26E8") : QStringLiteral("\u26C9"));
    _adminAction->setVisible(!failed);
    const bool compact = !_desktop && !failed;
    _printerAction->setVisible(compact);
    _backupAction->setVisible(compact);
    _dateAction->setVisible(compact);
    _slotsAction->setVisible(compact &&
                             c.selectedSectionIndex() == BillingDashboardSection::billing);
    if (failed) {
        return;
    }
    const Timestamp& active = c.activeBillingDate();
    const bool closed = c._isBusinessDateClosed(active);
    const QString date = QString::fromStdString(DashboardFormats::_formatDateOnly(active));
    _dateAction->setToolTip(QStringLiteral("Billing date: ") + date +
                            (closed ? QStringLiteral(" (closed)") : QString()));
    _dateAction->setText(closed ? QStringLiteral("\u29B8") : QStringLiteral("\u25A6"));

    // Desktop strip.
    _dateChipIcon->setText(closed ? QStringLiteral("\u29B8") : QStringLiteral("\u25A6"));
    _dateChipIcon->setProperty("closed", closed);
    _dateChipTime->setProperty("closed", closed);
    // Unpolish followed by polish makes the style read the closed property again; setting it has
    // no visible effect by itself.
    for (QLabel* label : {_dateChipIcon, _dateChipTime}) {
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    _dateChipDate->setText(date);
    // The time is the moment of this refresh and stands still until the next one. A closed date
    // shows the word in its place.
    _dateChipTime->setText(
        closed ? QStringLiteral("Closed")
               : QString::fromStdString(DashboardFormats::_formatTimeOnly(Timestamp::now())));
    // A button does not size itself by the labels laid inside it.
    _dateChip->setMinimumWidth(_dateChip->layout()->sizeHint().width());
    const int selected = c.selectedSectionIndex();
    const DashboardSection& section = DashboardSections::at(selected);
    // kSectionIcons is indexed directly, so an index outside the sections, such as -1, is replaced
    // by 0.
    const int shown = DashboardSections::isValid(selected) ? selected : 0;
    _sectionSelector->setText(qText(kSectionIcons[shown].filled) + QStringLiteral("  ") +
                              buttonText(section.title) + QStringLiteral("  \u25BE"));
    _sectionSelectorDot->setVisible(shown == BillingDashboardSection::logs &&
                                    c._hasActiveDateLogs());
}

void BillingDashboardScreen::_refreshPastDateStrip(bool failed) {
    const auto warning = failed ? std::nullopt : _controller->_pastBillingDateWarning();
    // Read before the change below, so the alert goes out when the strip appears and not on each
    // refresh while it stays.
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

void BillingDashboardScreen::_refreshBottomBar(bool failed) {
    _bottomBar->setVisible(!_desktop && !failed);
    // The bar is hidden in these cases, so the items are left as they are; switching back to the
    // compact layout refreshes them.
    if (_desktop || failed) {
        return;
    }
    BillingDashboardController& c = *_controller;
    const int selected = c.selectedSectionIndex();
    for (const DashboardSection& section : DashboardSections::all()) {
        QToolButton* item = _navItems[static_cast<std::size_t>(section.index)];
        const bool on = section.index == selected;
        const SectionIcon& icon = kSectionIcons[section.index];
        item->setText(qText(on ? icon.filled : icon.outlined) + QStringLiteral("\n") +
                      qText(section.compactLabel));
        item->setChecked(on);
    }
    _navItems[BillingDashboardSection::billing]->setToolTip(
        QStringLiteral("Recommended slots: ") +
        QString::number(BillingDashboardController::kStandardRecommendedSlots));
    QToolButton* logs = _navItems[BillingDashboardSection::logs];
    const bool dot = c._hasActiveDateLogs();
    _navLogDot->setVisible(dot);
    if (dot) {
        // Placed by hand on the button: at a width of 90 the dot starts at x 51, to the right of
        // the centred icon, and it is a pixel larger on the selected button.
        const int side = selected == BillingDashboardSection::logs ? 9 : 8;
        _navLogDot->setFixedSize(side, side);
        _navLogDot->move(logs->width() / 2 + 6, 4);
        _navLogDot->raise();
    }
}

// Works out which page should be showing, compares it with the one that is, and then does nothing,
// puts the same page in a new frame, or builds a new page. A load error comes first, then a
// section whose history has not been loaded, then the section itself.
void BillingDashboardScreen::_refreshPage(bool failed) {
    BillingDashboardController& c = *_controller;
    PageKey key;
    if (failed) {
        key.kind = PageKey::Kind::failure;
    } else {
        key.section = c.selectedSectionIndex();
        if (DashboardSections::at(key.section).needsHistory && !c.historyLoaded()) {
            key.kind = PageKey::Kind::warmup;
            // Passed on to _buildHistoryWarmupPage, which shows progress while this is true and a
            // Retry button while it is false.
            key.loading = c.historyLoading();
        }
    }
    // The desktop frame depends on the layout, so a layout change re-frames
    // the same page.
    const int maxWidth = _desktop && key.kind != PageKey::Kind::failure
                             ? DashboardSections::at(key.section).desktopMaxWidth
                             : 0;
    auto* layout = static_cast<QVBoxLayout*>(_body->layout());
    QWidget* framed = layout->count() > 0 ? layout->itemAt(0)->widget() : nullptr;
    // An unchanged page is left alone, which keeps its scroll position, focus and typed text
    // through the refreshes. The frame's property remembers which width it was made for.
    if (_pageKey == key && framed && framed->property("maxWidth").toInt() == maxWidth) {
        return;
    }
    // Also true after the appearance handler reset _pageKey, as an empty optional equals no key.
    // The old page is deleted before the new one is made, so it is gone when the new one starts
    // using the context.
    if (_pageKey != key) {
        if (framed) {
            layout->removeWidget(framed);
            delete framed;  // with the page inside it
            framed = nullptr;
        }
        switch (key.kind) {
            case PageKey::Kind::failure:
                _page = _buildStoreLoadFailurePage();
                break;
            case PageKey::Kind::warmup:
                _page = _buildHistoryWarmupPage(key.loading);
                break;
            case PageKey::Kind::section:
                _page = createDashboardPage(_options.pages, key.section, *_context);
                break;
        }
        _page->setProperty("sectionIndex", key.section);
        _pageKey = key;
    } else if (framed) {
        // Here the frame alone is replaced. The page has to leave it first, or deleting the frame
        // would delete the page as well; its fields keep their contents across the layout change.
        layout->removeWidget(framed);
        _page->setParent(nullptr);
        delete framed;
    }
    auto* frame = new ConstrainedBody(_page, maxWidth);
    frame->setProperty("maxWidth", maxWidth);
    layout->addWidget(frame);
    // setParent hides a widget, so a page that was moved to a new frame has to be shown again.
    _page->show();
    // The focus went with the old frame (to the host window, outside this
    // screen): the page's first field takes it.
    _focusPageAfterFrame(false);
}

// ---- Failure and warm-up pages

QWidget* BillingDashboardScreen::_buildStoreLoadFailurePage() {
    // Built from the error and the two paths the controller holds at this moment, in a scroll area
    // so that long paths and messages stay reachable in a small window.
    BillingDashboardController& c = *_controller;
    auto* page = new QScrollArea;
    page->setObjectName(QStringLiteral("storeLoadFailurePage"));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("recoveryCard"));
    card->setMaximumWidth(_desktop ? 720 : 560);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    auto* icon = new QLabel(QStringLiteral("\u26A0"));
    icon->setObjectName(QStringLiteral("recoveryIcon"));
    auto* title = new QLabel(QStringLiteral("Billing data needs recovery"));
    title->setObjectName(QStringLiteral("recoveryTitle"));
    auto* error = new QLabel(QString::fromStdString(
        c.storeLoadError().value_or("Billing data could not be loaded safely.")));
    error->setObjectName(QStringLiteral("recoveryError"));
    error->setWordWrap(true);
    auto* stop =
        new QLabel(QStringLiteral("Stop billing on this device until the data is checked or "
                                  "restored."));
    stop->setObjectName(QStringLiteral("recoveryStop"));
    stop->setWordWrap(true);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(error);
    column->addWidget(stop);
    // A path that is missing or empty adds neither heading nor line. The text can be selected, so
    // the user can copy the path when looking for the file.
    auto addPath = [column](const QString& name, const QString& heading,
                            const std::optional<std::string>& path) {
        if (!path || path->empty()) {
            return;
        }
        auto* label = new QLabel(heading);
        setRole(label, "recoveryHeading");
        auto* value = new QLabel(QString::fromStdString(*path));
        value->setObjectName(name);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(label);
        column->addWidget(value);
    };
    addPath(QStringLiteral("recoveryDatabasePath"), QStringLiteral("Database file"),
            c.storeLoadDatabasePath());
    addPath(QStringLiteral("recoveryBackupPath"), QStringLiteral("Latest auto backup"),
            c.storeLoadBackupPath());
    auto* buttons = new QHBoxLayout;
    auto* retry = new QPushButton(QStringLiteral("Retry load"));
    retry->setObjectName(QStringLiteral("recoveryRetry"));
    setRole(retry, "primary");
    auto* restore = new QPushButton(QStringLiteral("Open restore tools"));
    restore->setObjectName(QStringLiteral("recoveryRestore"));
    buttons->addWidget(retry);
    buttons->addWidget(restore);
    buttons->addStretch();
    column->addLayout(buttons);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch();
    page->setWidget(content);
    // The handler does not remove this page; that happens in _refreshPage once the controller no
    // longer reports the error.
    connect(retry, &QPushButton::clicked, this, [this] { _run(_controller->_loadBillingStore()); });
    connect(restore, &QPushButton::clicked, this, [this] {
        _openTool(_options.tools.openRestoreTools, QStringLiteral("Backup and restore"));
    });
    return page;
}

QWidget* BillingDashboardScreen::_buildHistoryWarmupPage(bool loading) {
    // Stands in the place of a section that needs the history. A later refresh replaces it when
    // the history has been loaded or the section changes.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("historyWarmupPage"));
    auto* column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    if (loading) {
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("warmupProgress"));
        // Minimum and maximum both 0 make QProgressBar show a busy movement, as there is no share
        // of work to report.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(220);
        auto* text =
            new QLabel(QStringLiteral("Loading saved bills, ledgers and stock history..."));
        text->setObjectName(QStringLiteral("warmupText"));
        column->addWidget(progress, 0, Qt::AlignHCenter);
        column->addWidget(text, 0, Qt::AlignHCenter);
        return page;
    }
    auto* icon = new QLabel(QStringLiteral("\u2601"));
    icon->setObjectName(QStringLiteral("warmupIcon"));
    auto* text = new QLabel(QStringLiteral("Saved history could not be loaded."));
    text->setObjectName(QStringLiteral("warmupText"));
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("warmupRetry"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    connect(retry, &QPushButton::clicked, this,
            [this] { _run(_controller->_warmLoadBillingHistory()); });
    return page;
}

// ---- Menus and tools

void BillingDashboardScreen::_showSectionMenu() {
    // The menu is made anew for each opening, so the mark and the log dot show the present state;
    // DeleteOnClose removes it afterwards. popup returns at once and the choice arrives later
    // through triggered, which is why the menu lives on the heap.
    BillingDashboardController& c = *_controller;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktopSectionMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int selected = c.selectedSectionIndex();
    const bool dot = c._hasActiveDateLogs();
    for (const DashboardSection& section : DashboardSections::all()) {
        const bool on = section.index == selected;
        QString text = qText(on ? kSectionIcons[section.index].filled
                                : kSectionIcons[section.index].outlined) +
                       QStringLiteral("   ") + buttonText(section.title);
        if (section.index == BillingDashboardSection::logs && dot) {
            text += QStringLiteral("  \u25CF");
        }
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("sectionMenuItem%1").arg(section.index));
        action->setData(section.index);
        if (on) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        const int index = section.index;
        connect(action, &QAction::triggered, this,
                [this, index] { _run(_selectBottomIndex(index)); });
    }
    menu->popup(_sectionSelector->mapToGlobal(QPoint(0, _sectionSelector->height())));
}

void BillingDashboardScreen::_showToolsMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktopToolsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool light = _app.appearance.lightMode();
    auto add = [&](const QString& name, const QString& icon, const QString& label,
                   std::function<void()> run) {
        QAction* action = menu->addAction(icon + QStringLiteral("   ") + label);
        action->setObjectName(name);
        action->setData(label);
        connect(action, &QAction::triggered, this, std::move(run));
    };
    // The icon and label name the mode that a click switches to: in light mode the entry offers
    // dark.
    add(QStringLiteral("toolAppearance"),
        light ? QStringLiteral("\u263E") : QStringLiteral("\u263C"),
        light ? QStringLiteral("Switch to dark mode") : QStringLiteral("Switch to light mode"),
        [this] { _run(_app.appearance.toggle()); });
    add(QStringLiteral("toolBillingDate"), QStringLiteral("\u25A6"), QStringLiteral("Billing date"),
        [this] { _openBillingDatePicker(); });
    add(QStringLiteral("toolQuickPurchase"), QStringLiteral("+"), QStringLiteral("Add purchase"),
        [this] { _openTool(_options.tools.openQuickPurchase, QStringLiteral("Add purchase")); });
    if (_controller->selectedSectionIndex() == BillingDashboardSection::billing) {
        add(QStringLiteral("toolSlotSettings"), QStringLiteral("\u2637"),
            QStringLiteral("Slot settings"), [this] { _openSlotSettings(); });
    }
    add(QStringLiteral("toolPrinter"), QStringLiteral("\u2399"), QStringLiteral("Printer settings"),
        [this] { _openPrinterSettingsSheet(); });
    add(QStringLiteral("toolBackup"), QStringLiteral("\u21BB"),
        QStringLiteral("Backup and restore"), [this] { _openBackupRestoreSheet(); });
    menu->popup(_toolsButton->mapToGlobal(QPoint(0, _toolsButton->height())));
}

void BillingDashboardScreen::_openTool(const std::function<void(ShellContext&)>& tool,
                                       const QString& title) {
    // An unset std::function would throw when called, so a tool that was not supplied opens a
    // small modal dialog with its title and a Close button. Callers need not check.
    if (tool) {
        tool(*_context);
        return;
    }
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("standInToolDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("dialogTitle"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("cancelButton"));
    column->addWidget(label);
    column->addWidget(close, 0, Qt::AlignRight);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->setModal(true);
    // open() returns at once, unlike exec(), so no nested event loop runs; closing the dialog
    // deletes it.
    dialog->open();
}

void BillingDashboardScreen::_openBackupRestoreSheet() {
    _openTool(_options.tools.openBackupRestore, QStringLiteral("Backup and restore"));
}

void BillingDashboardScreen::_openPrinterSettingsSheet() {
    _openTool(_options.tools.openPrinterSettings, QStringLiteral("Printer settings"));
}

void BillingDashboardScreen::_openBillingDatePicker() {
    _run(_controller->_openBillingDatePicker());
}

void BillingDashboardScreen::_openSlotSettings() {
    _run(_controller->_openSlotSettings());
}

// ---- Sections, help and leaving

QCoro::Task<void> BillingDashboardScreen::_selectBottomIndex(int index) {
    // What the task needs is copied before the wait, and nothing of the screen is read after it,
    // because the screen may be closed while the selection is still running.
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
    // Without a choice there is nothing to open, and without the screen the members used below are
    // gone.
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
            // Flips the mode, so the one entry turns the guide on and off.
            co_await _controller->_setGuideMode(!_controller->guideMode());
            break;
    }
}

QCoro::Task<void> BillingDashboardScreen::_handleBackNavigation() {
    // _closing makes a second press of Back do nothing while the question is open; without it two
    // dialogs could be stacked. Back is also ignored while a line change is being written.
    if (_controller->isMutatingDraft() || _closing) {
        co_return;
    }
    QPointer<BillingDashboardScreen> self(this);
    _closing = true;
    auto asking = _confirmCloseBillingMode();
    const bool close = co_await asking;
    // The screen may be gone after the wait, and then even resetting _closing would write to freed
    // memory.
    if (!self) {
        co_return;
    }
    _closing = false;
    if (close) {
        _leave();
    }
}

QCoro::Task<bool> BillingDashboardScreen::_confirmCloseBillingMode() {
    auto asking = askConfirmation(
        this, QStringLiteral("confirmDialog"), QStringLiteral("Close billing mode?"),
        QStringLiteral("Any active bills and GTC drafts will stay saved. Close billing mode now?"),
        QStringLiteral("Close"), "primary");
    const bool close = co_await asking;
    co_return close;
}

void BillingDashboardScreen::_leave() {
    // pop() takes away the page on top, so the screen leaves only when it is that page; otherwise
    // one pushed above it, such as the purchase history, would go instead. Outside a navigator
    // nothing happens.
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->top() == this) {
        navigator->pop();
    }
}

void BillingDashboardScreen::_run(QCoro::Task<void> task) {
    // Lets handlers that cannot wait start a coroutine. The error callback may come after the
    // screen has closed, so it goes through a QPointer and then drops the message.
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
    // Taken while the screen exists. The callback below holds this reference, so the settings have
    // to outlive the overlay, not just the screen.
    SettingsStore& settings = _app.settings;
    if (settings.getBool(kGuideToggleIntroShownKey).value_or(false)) {
        co_return;
    }
    // The help button may not be laid out yet: a few looks, 80 ms apart.
    bool laidOut = false;
    // self is tested before each look because the screen can close during the sleep. Eight looks
    // with a pause after each give the button about 640 ms; after that the intro is skipped for
    // this screen.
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
    // The setting is written in the callback given to the overlay, not before: an attempt that
    // ended above leaves it unset and the intro can be shown another time.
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
    // A resize that stays on one side of the desktop width needs no redraw; crossing it changes
    // the bars and the frame width, so the shell is refreshed.
    if (desktop != _desktop) {
        _desktop = desktop;
        _refresh();
    }
    _inputBlocker->setGeometry(rect());
}

void BillingDashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent comes again whenever the screen returns to view; the flag keeps the intro to one
    // try per screen object.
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
    // A zero timer runs after the events already waiting, so a page just put in place gets the
    // chance to be shown and laid out. onlyWhenLost is for focus that slipped away; without it the
    // focus moves even if the page has it.
    QTimer::singleShot(0, this, [self, onlyWhenLost] {
        // A modal dialog or an open menu keeps the focus; taking it would send the user's keys to
        // the page behind.
        if (!self || !self->isVisible() || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget()) {
            return;
        }
        if (onlyWhenLost) {
            // Checked again now, since the focus may have found a place in this screen in the
            // meantime. With another window active the focus is left there rather than pulled
            // over.
            const QWidget* focused = QApplication::focusWidget();
            const bool lost = !focused || focused == self->window() ||
                              (focused->window() == self->window() && focused != self &&
                               !self->isAncestorOf(focused));
            if (!lost || QApplication::activeWindow() != self->window()) {
                return;
            }
        }
        // A field is preferred, then another control, then the screen itself, so that keys still
        // arrive somewhere in this window.
        if (!self->_page || !focusFirstField(self->_page)) {
            // A page without fields: its first button shows where the keys go.
            QWidget* control = firstControl(self->_page);
            (control ? control : static_cast<QWidget*>(self))->setFocus(Qt::OtherFocusReason);
        }
    });
}

bool BillingDashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and so sees events of other windows too; it sorts by type
    // first and passes on what it does not need. The screen has to be visible, as a covered one
    // must not take keys or focus.
    if (event->type() == QEvent::Hide && isVisible()) {
        // A dialog of this window closed: the page's first field takes the
        // keys again (a page that wants another field asks after this).
        auto* dialog = qobject_cast<QDialog*>(watched);
        // Other widgets hide as well; a dialog counts when it is a window whose parent sits in
        // this one.
        if (dialog && dialog->isWindow() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == window()) {
            _focusPageAfterFrame(false);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress || !isVisible()) {
        return QWidget::eventFilter(watched, event);
    }
    // Anywhere in this window, the host window itself included: the focus
    // may rest outside the screen for a moment after a page is replaced.
    // Dialogs and menus are windows of their own and keep their keys.
    auto* target = qobject_cast<QWidget*>(watched);
    // Qt hands a key to the native window object before the widget; that object is no QWidget, so
    // the cast skips it and the shortcut does not run twice.
    if (!target || target->window() != window()) {
        return QWidget::eventFilter(watched, event);
    }
    if (_handleShortcut(*static_cast<QKeyEvent*>(event))) {
        // Returning true ends the delivery here, so the focused field does not also receive the
        // key. Keys without a shortcut go on as usual.
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key was used up. False leaves it to the widget with the focus.
bool BillingDashboardScreen::_handleShortcut(const QKeyEvent& event) {
    // No shortcuts on the failure page, nor while a line change is written.
    if (_controller->storeLoadError() || _controller->isMutatingDraft()) {
        return false;
    }
    // Keypad keys carry the keypad modifier and never match: the digits are
    // the main row's. Shift, Meta and any second modifier rule a key out.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::GroupSwitchModifier;
    // The comparison is for equality, so the group switch bit had to be masked out above; with it
    // set, Ctrl alone would not match.
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool alt = modifiers == Qt::AltModifier;
    const int key = event.key();
    // Key_1 to Key_8 are consecutive codes, so Ctrl+3 or Alt+3 gives index 2.
    if ((ctrl || alt) && key >= Qt::Key_1 && key <= Qt::Key_8) {
        _run(_selectBottomIndex(key - Qt::Key_1));
        return true;
    }
    if (!ctrl) {
        return false;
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
            // The key is used up in the other sections as well, so Ctrl+comma does not reach a
            // text field there.
            if (_controller->selectedSectionIndex() == BillingDashboardSection::billing) {
                _openSlotSettings();
            }
            return true;
        default:
            return false;
    }
}

}  // namespace lumbrisk
