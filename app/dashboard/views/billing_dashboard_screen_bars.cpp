// BillingDashboardScreen's bars: the app bar with its desktop strip and
// compact icons, the compact bottom bar, and the section and Tools menus
// with the tools they open.
#include "dashboard/views/billing_dashboard_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "account/account_config.h"
#include "core/timestamp.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/core/dashboard_alerts.h"
#include "dashboard/core/dashboard_formats.h"
#include "startup/controllers/app_context.h"
#include "startup/views/appearance_service.h"
#include "startup/views/windows_app_launch_service.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/theme.h"
namespace lumbrisk {

namespace {

// The length comes from the view, so the text needs no closing zero, and the returned QString
// holds its own UTF-16 copy. The icon table's const char pointers convert to a view on the call,
// which reads them up to their zero byte and therefore needs them to be non-null.
QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Section icons by index: the outlined form, and the filled form of the
// selected section.
struct SectionIcon {
    const char* outlined;
    const char* filled;
};
// Looked up directly by section index, so the rows must stay in section order. If kCount grows
// without a new row here, the missing row is filled with null pointers, which qText cannot take.
// Rows 4 and 5 have the same glyph in both forms: for those two, the checked button or the bold
// menu line is what marks the selection.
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

// Makes one icon of the app bar. It has no parent yet; adding it to the bar's row in _buildAppBar
// gives it one. The name serves twice, as object name and inside the held-tap property, so
// "dashboardHelp" also yields "tool:dashboardHelp", and renaming the one changes the other.
QToolButton* appBarAction(const QString& name, const QString& glyph) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(glyph);
    setRole(button, "appBarAction");
    button->setAutoRaise(true);
    // Tab can reach the button but a click does not move the focus to it, so a page's field keeps
    // the keys while the icon is tapped.
    button->setFocusPolicy(Qt::TabFocus);
    // A tap held while a line is written opens the same tool at its turn.
    button->setProperty(KeyHold::kTapMeans, QStringLiteral("tool:") + name);
    return button;
}

}  // namespace

// ---- App bar

void BillingDashboardScreen::_buildAppBar() {
    // The widgets of both layouts are made here once, side by side in one row. Nothing here
    // decides which of them show: _refreshAppBar does that from the width and the failure state,
    // so it has to run before the bar is right.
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
    // The store error is asked for at the click, not when the bar is built, so one button serves
    // the failure page and the normal pages. The normal way goes through a task that may wait for
    // the user's answer, hence _run, which also shows its failure.
    connect(_back, &QToolButton::clicked, this, [this] {
        if (_controller->storeLoadError()) {
            _leave();  // the failure page has no back guard
        } else {
            _run(_handleBackNavigation());
        }
    });
    row->addWidget(_back);
    // Escape that nothing on the screen used (a blank product field's
    // included) asks to close Billing Mode, as the arrow does.
    bindBackKey(this, _back);

    _brandIcon = new QLabel(QStringLiteral("\u25A4"));
    _brandIcon->setObjectName(QStringLiteral("dashboardBrandIcon"));
    _brandText = new QLabel(QStringLiteral("Lumbrisk"));
    _brandText->setObjectName(QStringLiteral("dashboardBrandText"));
    _compactTitle = new QLabel(QStringLiteral("Billing Mode"));
    _compactTitle->setObjectName(QStringLiteral("dashboardCompactTitle"));
    _compactTitle->setMinimumWidth(0);
    // With the Ignored policy and a minimum of 0 the title can be squeezed below the width of its
    // text, so a narrow window cuts the title rather than pushing the icons at the right out of
    // the row.
    _compactTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const WindowsAppLaunchContext launch = WindowsAppLaunchService::inspect();
    _versionBadge =
        new QLabel(QStringLiteral("v") + QString::fromLatin1(kAppVersionText) +
                   QStringLiteral(" | ") + WindowsAppLaunchService::launchKindLabel(launch));
    _versionBadge->setObjectName(QStringLiteral("desktopVersionBadge"));
    // Maximum lets the badge shrink below its text but not grow beyond it, so spare width goes to
    // the desktop strip. The minimum of 40 keeps a part of it on screen.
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
    // The chip is a button without text of its own: three labels in a layout inside it carry the
    // icon, the date and the time, so they can be styled apart. _refreshAppBar fills them and then
    // sets the chip's width.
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
    for (QLabel* label : {_dateChipIcon, _dateChipDate, _dateChipTime}) {
        // Without this the labels would be the mouse's target and the button under them would miss
        // hovers and presses made on its own text.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->addWidget(label);
    }
    connect(_dateChip, &QPushButton::clicked, this, [this] { _openBillingDatePicker(); });
    _sectionSelector = new QPushButton;
    _sectionSelector->setObjectName(QStringLiteral("desktopSectionSelector"));
    _sectionSelector->setToolTip(QStringLiteral("Open screen"));
    auto* selector = new QHBoxLayout(_sectionSelector);
    selector->setContentsMargins(0, 0, 12, 0);
    // The button paints its own text, set in _refreshAppBar; the layout holds just the dot. The
    // stretch pushes the dot to the right end, 12 pixels from the edge.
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
    // Like the app bar's actions, a tap on them leaves the keys where they
    // were (a page's field): the menu or picker they open gives them back
    // there as it closes. Tab still reaches them.
    for (QPushButton* button : {_dateChip, _sectionSelector, _toolsButton}) {
        // This has to be set on each of the three, since a QPushButton takes the focus on a click
        // on most platforms by default.
        button->setFocusPolicy(Qt::TabFocus);
        button->setProperty(KeyHold::kTapMeans, QStringLiteral("tool:") + button->objectName());
    }
    bar->addWidget(_dateChip);
    bar->addWidget(_sectionSelector, 1);
    bar->addWidget(_toolsButton);
    // The strip and the compact title both have stretch 1, but _refreshAppBar shows at most one of
    // them at a time, and a hidden widget takes no room, so the one on screen gets all the spare
    // width.
    row->addWidget(_topBar, 1);

    _helpAction = appBarAction(QStringLiteral("dashboardHelp"), QStringLiteral("?"));
    _helpAction->setToolTip(QStringLiteral("Help with this screen"));
    connect(_helpAction, &QToolButton::clicked, this, [this] { _run(_openOfflineHelp()); });
    _alertsAction = appBarAction(QStringLiteral("dashboardAlerts"), QStringLiteral("\u26A0"));
    connect(_alertsAction, &QToolButton::clicked, this, [this] {
        // The alerts icon does not go through _compactAction because its guide text also depends
        // on the count. The count is read again at the click, as it may have changed since the
        // last refresh, and a build without the hook counts as 0.
        const int count = _options.tools.alertCount ? _options.tools.alertCount(*_context) : 0;
        if (_context->showGuideIfEnabled(DashboardSections::_appBarGuide("alerts", count))) {
            return;
        }
        _openTool(_options.tools.openAlerts, QStringLiteral("Alerts"));
    });
    _printerAction = appBarAction(QStringLiteral("dashboardPrinter"), QStringLiteral("\u2399"));
    _printerAction->setToolTip(QStringLiteral("Printer settings"));
    // This and the four compact handlers like it follow one order: the guide is offered first, and
    // the tool opens when no guide was shown. The Tools menu calls the same openers without that
    // step.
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
    // The order of this list is the order on screen from left to right. Adding an action to the
    // row also makes the app bar its parent, which then deletes it.
    for (QToolButton* action : {_helpAction, _alertsAction, _printerAction, _backupAction,
                                _adminAction, _dateAction, _slotsAction}) {
        row->addWidget(action);
    }
}

// True means the tap was spent on showing the guide for this key, and the caller must not open its
// tool as well.
bool BillingDashboardScreen::_compactAction(const char* guideKey) {
    return _context->showGuideIfEnabled(DashboardSections::_appBarGuide(guideKey));
}

// Fills _navItems by appending in the order of DashboardSections::all(), while _refreshBottomBar
// and the log dot look items up by section index. The two agree as long as all() lists the
// sections by index from 0 and this runs once per screen.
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
        // A tap held while a line is written opens this section at its turn.
        item->setProperty(KeyHold::kTapMeans, QStringLiteral("section:%1").arg(section.index));
        setRole(item, "bottomNavItem");
        item->setCheckable(true);
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Copied out of the loop variable because the handler runs long after the loop and must
        // not hold a reference to it.
        const int index = section.index;
        // A checkable button has already changed its own mark when clicked arrives. Tapping item 3
        // while section 0 is selected checks item 3; the refresh unchecks it and leaves 0 marked
        // until the controller's section really changes, which the checks in _selectBottomIndex
        // may prevent. The refresh is told false because the bar is hidden when the store failed
        // to load, so it cannot be tapped then.
        connect(item, &QToolButton::clicked, this, [this, index] {
            // The selection mark follows the section, not the click.
            _refreshBottomBar(false);
            _run(_selectBottomIndex(index));
        });
        row->addWidget(item);
        _navItems.push_back(item);
    }
    // The dot is a child of the logs button and in no layout, so it floats over the text and
    // _refreshBottomBar has to place it by hand. It can be made only after the loop has filled
    // _navItems.
    _navLogDot = new QLabel(_navItems[BillingDashboardSection::logs]);
    _navLogDot->setObjectName(QStringLiteral("compactLogDot"));
    setRole(_navLogDot, "logDot");
    _navLogDot->setAttribute(Qt::WA_TransparentForMouseEvents);
    _navLogDot->hide();
}

// ---- Refresh

void BillingDashboardScreen::_refreshAppBar(bool failed) {
    // A failed store load outranks the width: the brand shows at any width, while the strip, the
    // title and all the actions go. What stays is the back button and, on the desktop, the version
    // badge.
    BillingDashboardController& c = *_controller;
    _brandIcon->setVisible(_desktop || failed);
    _brandText->setVisible(_desktop || failed);
    _compactTitle->setVisible(!_desktop && !failed);
    _versionBadge->setVisible(_desktop);
    _topBar->setVisible(_desktop && !failed);
    const bool guide = c.guideMode();
    _helpAction->setText(guide ? QStringLiteral("\u2753") : QStringLiteral("?"));
    _helpAction->setVisible(!failed);
    // This comes before the return for a failed load, so the hook is also called while the failure
    // page is up and must be able to answer then.
    const int alerts = _options.tools.alertCount ? _options.tools.alertCount(*_context) : 0;
    _alertsAction->setToolTip(alerts > 0
                                  ? QString::number(alerts) + QStringLiteral(" active alerts")
                                  : QStringLiteral("Alerts"));
    // The cast to an unsigned size is reached only for a count above 0, so a negative count cannot
    // turn into a huge one.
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
    // Slot settings belong to the Billing section, so the icon also depends on the section and the
    // bar needs a refresh after a section change. _showToolsMenu applies the same condition to its
    // entry.
    _slotsAction->setVisible(compact &&
                             c.selectedSectionIndex() == BillingDashboardSection::billing);
    // What follows reads the business date and the section to fill the date icon and the desktop
    // strip, all of which are hidden when the load failed.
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
    // Qt does not look at style sheet rules again when a property they select on changes. Removing
    // and applying the style makes the new "closed" value show; without it the old colours could
    // stay.
    for (QLabel* label : {_dateChipIcon, _dateChipTime}) {
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    _dateChipDate->setText(date);
    // The time is the clock's at this refresh, not a time belonging to the billing date, and it
    // stands still until the next refresh. A closed date shows the word instead.
    _dateChipTime->setText(
        closed ? QStringLiteral("Closed")
               : QString::fromStdString(DashboardFormats::_formatTimeOnly(Timestamp::now())));
    // A button does not size itself by the labels laid inside it.
    _dateChip->setMinimumWidth(_dateChip->layout()->sizeHint().width());
    const int selected = c.selectedSectionIndex();
    const DashboardSection& section = DashboardSections::at(selected);
    // Keeps the icon lookup inside the table: an index that is not a section, such as -1, takes
    // the icon of section 0.
    const int shown = DashboardSections::isValid(selected) ? selected : 0;
    _sectionSelector->setText(qText(kSectionIcons[shown].filled) + QStringLiteral("  ") +
                              controlText(qText(section.title)) + QStringLiteral("  \u25BE"));
    // On the selector the dot appears just while the logs section is the selected one; the section
    // menu marks the logs line whichever section is open.
    _sectionSelectorDot->setVisible(shown == BillingDashboardSection::logs &&
                                    c._hasActiveDateLogs());
}

void BillingDashboardScreen::_refreshBottomBar(bool failed) {
    // Visibility is set before the early return, so a switch to the desktop layout hides the bar.
    // The items are then left with their old texts and marks, which is why a switch back needs a
    // refresh.
    _bottomBar->setVisible(!_desktop && !failed);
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
        // Sets the mark from the controller's section for all items, which also undoes the change
        // a click made on a button by itself.
        item->setChecked(on);
    }
    _navItems[BillingDashboardSection::billing]->setToolTip(
        QStringLiteral("Recommended slots: ") +
        QString::number(BillingDashboardController::kStandardRecommendedSlots));
    QToolButton* logs = _navItems[BillingDashboardSection::logs];
    const bool dot = c._hasActiveDateLogs();
    _navLogDot->setVisible(dot);
    if (dot) {
        // The dot is one pixel larger when its section is selected. Its place is worked out from
        // the button's present width: at 96 pixels it sits at x = 96 / 2 + 6 = 54, y = 4. It does
        // not follow a later width by itself, so a resized bar needs another refresh.
        const int side = selected == BillingDashboardSection::logs ? 9 : 8;
        _navLogDot->setFixedSize(side, side);
        _navLogDot->move(logs->width() / 2 + 6, 4);
        _navLogDot->raise();
    }
}

// ---- Menus and tools

void BillingDashboardScreen::_showSectionMenu() {
    // The menu is built anew at each opening, so its marks and the log dot are those of that
    // moment. An entry goes through _selectBottomIndex like a bottom bar item and so meets the
    // same checks.
    BillingDashboardController& c = *_controller;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktopSectionMenu"));
    // popup() returns at once, so the menu cannot live on the stack. It deletes itself when
    // closed; without this, closed menus would pile up as children of the screen until the screen
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int selected = c.selectedSectionIndex();
    const bool dot = c._hasActiveDateLogs();
    for (const DashboardSection& section : DashboardSections::all()) {
        const bool on = section.index == selected;
        QString text = qText(on ? kSectionIcons[section.index].filled
                                : kSectionIcons[section.index].outlined) +
                       QStringLiteral("   ") + controlText(qText(section.title));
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
    // The point (0, height) is the button's lower left corner, so the menu opens directly below
    // it.
    menu->popup(_sectionSelector->mapToGlobal(QPoint(0, _sectionSelector->height())));
}

void BillingDashboardScreen::_showToolsMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("desktopToolsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The appearance entry names the mode it switches to, not the present one: in light mode it
    // shows the moon and "Switch to dark mode". Building the menu at each opening keeps that right
    // after a toggle.
    const bool light = _app.appearance.lightMode();
    // The helper captures by reference, which is fine as it is called only before this function
    // returns. The actions passed to it run later, when popup() has long returned, so they must
    // capture by value, as these do with this.
    auto add = [&](const QString& name, const QString& icon, const QString& label,
                   std::function<void()> run) {
        QAction* action = menu->addAction(icon + QStringLiteral("   ") + label);
        action->setObjectName(name);
        action->setData(label);
        connect(action, &QAction::triggered, this, std::move(run));
    };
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
    // An empty std::function throws when called, so it has to be tested first. That lets a build
    // leave a tool unset and still have its button answer.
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
    // reject() closes the dialog, and closing deletes it through the attribute set above, so
    // nothing has to keep the pointer.
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    showInWindow(dialog);
}

// The compact icon and the Tools menu both come here, so the hook and its title are paired in one
// place; the printer opener below works the same way.
void BillingDashboardScreen::_openBackupRestoreSheet() {
    _openTool(_options.tools.openBackupRestore, QStringLiteral("Backup and restore"));
}

void BillingDashboardScreen::_openPrinterSettingsSheet() {
    _openTool(_options.tools.openPrinterSettings, QStringLiteral("Printer settings"));
}

// The picker is a task of the controller that nobody here waits for. The date chip, the compact
// icon and the Tools entry all return at once, and a failure reaches the user through _run.
void BillingDashboardScreen::_openBillingDatePicker() {
    _run(_controller->_openBillingDatePicker());
}

void BillingDashboardScreen::_openSlotSettings() {
    _run(_controller->_openSlotSettings());
}

}  // namespace lumbrisk
