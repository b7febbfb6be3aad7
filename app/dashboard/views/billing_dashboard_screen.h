#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "dashboard/views/dashboard_page_factory.h"
#include "dashboard/views/dashboard_widget_ui.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/widget_path.h"

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace lumbrisk {

class BillingDashboardRecords;
class DashboardFlowServices;
class DashboardRecordServices;
class DashboardSlotPrintHost;

// The tools Billing Mode opens that other screens provide. Each gets the
// shell's context; an empty one opens a stand-in dialog with the tool's
// title.
struct DashboardTools {
    std::function<void(ShellContext&)> openPrinterSettings;
    std::function<void(ShellContext&)> openBackupRestore;
    // The restore part of the backup sheet, reached from the store-load
    // failure page: it must work without reading the current store.
    std::function<void(ShellContext&)> openRestoreTools;
    std::function<void(ShellContext&)> openAlerts;
    std::function<int(ShellContext&)> alertCount;
    std::function<void(ShellContext&)> openAdminSettings;
    std::function<void(ShellContext&)> openQuickPurchase;
    std::function<void(ShellContext&)> openOwnerVerification;
};

// The tools and dialogs of this build (dashboard_page_factory.cpp, beside
// the pages): adding one is one line there.
DashboardTools dashboardTools();
DashboardDialogHooks dashboardDialogs();

struct BillingDashboardOptions {
    DashboardPageCreators pages = dashboardPageCreators();
    DashboardPageGuides pageGuides = dashboardPageGuides();
    DashboardDialogHooks dialogs = dashboardDialogs();
    DashboardTools tools = dashboardTools();
};

// Billing Mode: one window over one dashboard controller. Eight sections
// with their pages, the desktop layout from 980 pixels wide (brand, date
// chip, section selector, Tools menu) and the compact layout below it (app
// bar icons and a bottom bar), the section shortcuts, the past-date strip,
// the store-load failure page and the history warm-up page. It is left by
// its back button after a confirmation; every change is already saved.
class BillingDashboardScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesktopMinWidth = 980;

    explicit BillingDashboardScreen(AppContext& app, BillingDashboardOptions options = {},
                                    QWidget* parent = nullptr);
    ~BillingDashboardScreen() override;

    BillingDashboardController& controller() { return *_controller; }
    BillingDashboardRecords& records() { return *_records; }
    ShellContext& context() { return *_context; }
    bool isDesktopLayout() const { return _desktop; }
    // The page on screen (a section page, the warm-up page or the failure
    // page).
    QWidget* currentPage() const { return _page; }

    // A screen just made draws itself over the next turns of the event
    // loop (the shell, the page, its frame), one step per zero timer; a key
    // typed meanwhile runs the steps left first.
    bool isOpening() const { return _opening != Opening::done; }
    void _continueOpening();
    // The window it was put in keeps showing the screen this one replaces
    // until this one can be drawn whole: its steps run, the store in (the
    // open bills, the business date) and the page laid out at the window's
    // size. The store's essential part (the open bills with it) is waited
    // for however long it takes, so the first frame shows the bills; once it
    // is in, the window paints again after kWindowHoldLimit at the latest.
    static constexpr std::chrono::milliseconds kWindowHoldLimit{3000};
    bool holdsWindow() const { return !_heldWindow.isNull(); }
    // The hold limit, for a test to step.
    QTimer& windowHoldLimit() { return _holdLimit; }

    // The section change with all its checks.
    QCoro::Task<void> _selectBottomIndex(int index);
    // The back request: ignored while a line is being written; else asks
    // "Close billing mode?" and leaves on "Close".
    QCoro::Task<void> _handleBackNavigation();
    // An entry of the counter is waiting for its turn.
    bool _entriesWaiting() const;
    QCoro::Task<bool> _confirmCloseBillingMode();
    QCoro::Task<void> _openOfflineHelp();
    // The one-time coach mark on the help button.
    QCoro::Task<void> _maybeShowGuideToggleIntro();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct PageKey {
        enum class Kind { failure, warmup, section } kind = Kind::section;
        int section = 0;
        bool loading = false;
        bool operator==(const PageKey&) const = default;
    };

    void _buildAppBar();
    void _buildBottomBar();
    void _refresh();
    void _refreshAppBar(bool failed);
    void _refreshPastDateStrip(bool failed);
    void _refreshGuideBanner(bool failed);
    void _refreshBottomBar(bool failed);
    void _refreshPage(bool failed);
    PageKey _pageKeyNow(bool failed) const;
    QWidget* _makePage(const PageKey& key);
    // The first page, made a turn before its frame.
    void _makeOpeningPage();
    void _finishOpening();
    // Lets the window paint once the screen can be drawn whole.
    void _releaseWhenWhole();
    void _releaseIfLaidOut();
    bool _pageLaidOut() const;
    void _releaseHeldWindow();
    void _applyAppearance();
    QWidget* _buildStoreLoadFailurePage();
    QWidget* _buildHistoryWarmupPage(bool loading);
    // The tool's own screen, or a stand-in dialog titled `title`.
    void _openTool(const std::function<void(ShellContext&)>& tool, const QString& title);
    void _showSectionMenu();
    void _showToolsMenu();
    // The four tool shortcuts and the compact icons end here.
    void _openBackupRestoreSheet();
    void _openPrinterSettingsSheet();
    void _openBillingDatePicker();
    void _openSlotSettings();
    // Whether `event` is a shortcut of the dashboard's map (exact
    // modifiers, main-row digits only); it acts too when `act`.
    bool _handleShortcut(const QKeyEvent& event, bool act);
    bool _compactAction(const char* guideKey);
    // After the frame: the page's first field takes the focus (the screen
    // itself when the page has none). With `onlyWhenLost`, only when the
    // focus is nowhere in this screen and its window is active.
    void _focusPageAfterFrame(bool onlyWhenLost);
    // A dialog of this window opens: the control that opened it is noted;
    // it takes the keys back when the dialog closes (after the frame), on
    // every page but Billing, whose product field takes them unless a
    // control of the bars opened the dialog.
    void _noteDialogOpener();
    bool _openedFromTheBars() const;
    void _focusOpenerAfterFrame();
    // Back to the screen below; false when this one is not on top.
    bool _leave();
    // Starts an operation nobody awaits; its failure shows as a snack bar.
    void _run(QCoro::Task<void> task);

    AppContext& _app;
    BillingDashboardOptions _options;
    DashboardWidgetUi& _ui;
    // Before the controller: the record commits (its child) use these ports.
    std::unique_ptr<DashboardRecordServices> _recordServices;
    // Admin Control's and the return flows' ports: the flows (the
    // controller's children) use them until they go.
    std::unique_ptr<DashboardFlowServices> _flowServices;
    // Before the controller too: the slot prints (its child) use these.
    std::unique_ptr<DashboardSlotPrintHost> _slotPrintHost;
    std::unique_ptr<BillingDashboardController> _controller;
    BillingDashboardRecords* _records = nullptr;
    std::unique_ptr<ShellContext> _context;

    bool _desktop = true;
    bool _closing = false;
    bool _introStarted = false;
    // Drawing a screen just made, one turn of the event loop per step.
    enum class Opening { shell, page, frame, done };
    Opening _opening = Opening::done;
    QTimer _openingStep;
    // The opening page's other parts, one a turn once it is framed (its
    // first part takes the keys meanwhile); the window waits for them all.
    QTimer _partsStep;
    bool _pageWhole() const;
    // The window whose painting waits for the opening, while it does.
    QPointer<QWidget> _heldWindow;
    // The keys typed while the screen opens (a scan started as Billing Mode
    // was chosen): handed to the page once its first field has the focus.
    QPointer<KeyHold> _keyHold;
    // Keys typed from "Close" until the mode selection is shown.
    QPointer<KeyHold> _leavingHold;
    void _releaseHeldKeys();
    // Hands the held keys to the page's first field once it can take them.
    void _handHeldKeysOn(int tries);
    // Gives the page's first field the keys (only when they were lost).
    void _focusPage(bool onlyWhenLost);
    QTimer _releaseStep;
    int _releaseLooks = 0;
    QTimer _holdLimit;
    std::optional<PageKey> _pageKey;
    QPointer<QWidget> _page;
    // The first page between the turn that made it and the one that frames
    // it.
    std::unique_ptr<QWidget> _unframedPage;

    QWidget* _appBar = nullptr;
    QToolButton* _back = nullptr;
    QLabel* _brandIcon = nullptr;
    QLabel* _brandText = nullptr;
    QLabel* _compactTitle = nullptr;
    QLabel* _versionBadge = nullptr;
    QWidget* _topBar = nullptr;
    QPushButton* _dateChip = nullptr;
    QLabel* _dateChipIcon = nullptr;
    QLabel* _dateChipDate = nullptr;
    QLabel* _dateChipTime = nullptr;
    QPushButton* _sectionSelector = nullptr;
    QLabel* _sectionSelectorDot = nullptr;
    QPushButton* _toolsButton = nullptr;
    QToolButton* _helpAction = nullptr;
    QToolButton* _alertsAction = nullptr;
    QToolButton* _printerAction = nullptr;
    QToolButton* _backupAction = nullptr;
    QToolButton* _adminAction = nullptr;
    QToolButton* _dateAction = nullptr;
    QToolButton* _slotsAction = nullptr;
    QFrame* _pastDateStrip = nullptr;
    QLabel* _pastDateTitle = nullptr;
    QLabel* _pastDateText = nullptr;
    QFrame* _guideBanner = nullptr;
    QWidget* _body = nullptr;
    QWidget* _bottomBar = nullptr;
    std::vector<QToolButton*> _navItems;
    QLabel* _navLogDot = nullptr;
    QWidget* _inputBlocker = nullptr;
    // The control that had the keys when a dialog last opened, the page it
    // was on and where on that page, for a page drawn anew meanwhile.
    QPointer<QWidget> _dialogOpener;
    QPointer<QWidget> _dialogOpenerPage;
    WidgetPath _dialogOpenerPath;
};

}  // namespace lumbrisk
