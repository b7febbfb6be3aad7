/*
 * Drives the dashboard screen with mouse clicks, key presses and window resizes, then checks what
 * is visible, which section the controller reports and what was stored. Settings files, database
 * files and snapshots are put in place first, because open() builds the services, starts the load
 * and by default waits for the history. Dialogs and tools are either swapped for recording
 * callbacks in the options or found as real widgets by object name. Much of the work finishes on
 * the event loop, so a check usually follows a wait on a condition or a spin of the loop. The last
 * tests need no screen and check plain functions for colours, date ranges and guide texts.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "async/detach.h"
#include "billing/page/views/billing_page.h"
#include "dashboard/core/dashboard_sections.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "support/shown_layers.h"
#include "support/stepped_time.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/ringed_calendar.h"

namespace lumbrisk::testing {
namespace {

// The section on screen by its title: the Billing section's own page, or
// the stand-in of a section not built yet.
// The title of the section shown: a built page by its name, else the
// stand-in's title.
QString standInTitle(QWidget* screen) {
    for (const auto& [page, title] :
         {std::pair{"billingPage", "Billing"}, std::pair{"productsPage", "Products"},
          std::pair{"stockPage", "Stock"}, std::pair{"partiesPage", "Parties & Ledgers"},
          std::pair{"billsPage", "Bills & Returns"}, std::pair{"logsPage", "Logs"}}) {
        if (findVisible<QWidget>(screen, page)) {
            return QString::fromUtf8(title);
        }
    }
    // With neither a listed page nor the label visible the result is an empty string, so a test
    // fails on its comparison instead of crashing.
    auto* title = findVisible<QLabel>(screen, "standInTitle");
    return title ? title->text() : QString();
}

// Returns the names in the order of the list below, not in screen order, so the expected lists in
// the tests must keep this same order.
QStringList visibleActions(QWidget* screen) {
    QStringList names;
    for (const char* name :
         {"dashboardHelp", "dashboardAlerts", "dashboardPrinter", "dashboardBackup",
          "dashboardAdmin", "dashboardDate", "dashboardSlots"}) {
        if (findVisible<QToolButton>(screen, name)) {
            names << name;
        }
    }
    return names;
}

// Checks both sides of the layout switch with one screen: it opens at 980 and is then narrowed by
// one pixel, so the change must also work on a screen that is already showing.
TEST_F(DashboardScreenTest, WidthOf980IsDesktopAnd979IsCompact) {
    BillingDashboardScreen& screen = open(980);
    EXPECT_TRUE(screen.isDesktopLayout());
    // Printer, backup, date and slot settings have no button of their own at this width; the
    // desktop Tools menu carries entries for them.
    EXPECT_EQ(visibleActions(&screen),
              (QStringList{"dashboardHelp", "dashboardAlerts", "dashboardAdmin"}));
    EXPECT_NE(findVisible(&screen, "desktopBillingTopBar"), nullptr);
    EXPECT_EQ(findVisible(&screen, "compactBottomBar"), nullptr);
    EXPECT_EQ(findVisible<QLabel>(&screen, "dashboardBrandText")->text(), "Lumbrisk");
    // Only the part before the bar is compared, so this text has to change together with the
    // program's version while the rest of the badge may vary.
    EXPECT_TRUE(
        findVisible<QLabel>(&screen, "desktopVersionBadge")->text().startsWith("v2.1.18+99 | "));
    EXPECT_EQ(findVisible<QLabel>(&screen, "desktopDateChipDate")->text(), "10 Mar 2026");
    // The fixture's manual clock stands at 14:05:30, and the chip shows it to the minute without
    // the seconds.
    EXPECT_EQ(findVisible<QLabel>(&screen, "desktopDateChipTime")->text(), "14:05");
    EXPECT_TRUE(
        findVisible<QPushButton>(&screen, "desktopSectionSelector")->text().contains("Billing"));

    resizeTo(979);
    EXPECT_FALSE(screen.isDesktopLayout());
    EXPECT_EQ(
        visibleActions(&screen),
        (QStringList{"dashboardHelp", "dashboardAlerts", "dashboardPrinter", "dashboardBackup",
                     "dashboardAdmin", "dashboardDate", "dashboardSlots"}));
    EXPECT_EQ(findVisible(&screen, "desktopBillingTopBar"), nullptr);
    EXPECT_NE(findVisible(&screen, "compactBottomBar"), nullptr);
    EXPECT_EQ(findVisible<QLabel>(&screen, "dashboardCompactTitle")->text(), "Billing Mode");
    EXPECT_EQ(findVisible<QToolButton>(&screen, "dashboardDate")->toolTip(),
              "Billing date: 10 Mar 2026");
    EXPECT_EQ(findVisible<QToolButton>(&screen, "bottomNavItem0")->toolTip(),
              "Recommended slots: 20");
    // The text of a bottom bar button has its label after the first line break. section('\n', 1)
    // drops the first line and keeps the rest, and would give an empty string if there were no
    // line break.
    QStringList labels;
    for (int i = 0; i < DashboardSections::kCount; ++i) {
        labels << findVisible<QToolButton>(&screen, QStringLiteral("bottomNavItem%1").arg(i))
                      ->text()
                      .section('\n', 1);
    }
    EXPECT_EQ(labels, (QStringList{"Home", "Bills", "Parties", "Products", "Stock", "Logs",
                                   "Tokens", "Reports"}));
}

TEST_F(DashboardScreenTest, BottomBarClicksRouteToEverySectionsPage) {
    // Every section on its stand-in page, which names it.
    BillingDashboardOptions standIns;
    standIns.pages = {};
    BillingDashboardScreen& screen = open(900, std::move(standIns));
    EXPECT_EQ(standInTitle(&screen), "Billing");
    const QStringList titles{"Billing", "Bills & Returns", "Parties & Ledgers", "Products", "Stock",
                             "Logs",    "Tokens",          "Reports & Expenses"};
    // The screen starts on 0 and no index follows itself, so each click has to cause a real
    // change. Ending on 0 also leaves Billing selected, which the slot settings check after the
    // loop relies on.
    for (int index : {3, 1, 7, 6, 2, 4, 5, 0}) {
        QTest::mouseClick(
            findVisible<QToolButton>(&screen, QStringLiteral("bottomNavItem%1").arg(index)),
            Qt::LeftButton);
        // The switch may finish after the click returns, so the controller's index is awaited
        // first. The extra spin that follows lets the widgets catch up before the title and the
        // checked button are read.
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == index; },
                              std::chrono::seconds(5)));
        spinEventLoop();
        EXPECT_EQ(standInTitle(&screen), titles[index]) << index;
        EXPECT_TRUE(findVisible<QToolButton>(&screen, QStringLiteral("bottomNavItem%1").arg(index))
                        ->isChecked());
    }
    // The slot settings icon belongs to the Billing section only.
    EXPECT_NE(findVisible(&screen, "dashboardSlots"), nullptr);
    QTest::mouseClick(findVisible<QToolButton>(&screen, "bottomNavItem3"), Qt::LeftButton);
    spinEventLoop();
    EXPECT_EQ(findVisible(&screen, "dashboardSlots"), nullptr);
}

TEST_F(DashboardScreenTest, DesktopSectionMenuListsAndOpensEverySection) {
    BillingDashboardScreen& screen = open(1280);
    QTest::mouseClick(findVisible<QPushButton>(&screen, "desktopSectionSelector"), Qt::LeftButton);
    QMenu* menu = nullptr;
    // The menu is searched for again on each poll, because it may not exist until the click has
    // been handled. The assertion stops the test before a null menu is used.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (menu = screen.findChild<QMenu*>("desktopSectionMenu")) && menu->isVisible();
    }));
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_TRUE(menu->actions()[7]->text().endsWith("Reports && Expenses"));
    // Triggering the action directly picks index 2 without depending on where the menu was placed
    // on screen.
    menu->actions()[2]->trigger();
    ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 2; },
                          std::chrono::seconds(5)));
    spinEventLoop();
    EXPECT_EQ(standInTitle(&screen), "Parties & Ledgers");
    EXPECT_TRUE(findVisible<QPushButton>(&screen, "desktopSectionSelector")
                    ->text()
                    .contains("Parties && Ledgers"));
}

// One key press and the section index that must be selected after it.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int section;  // -1: the section stays
};

TEST_F(DashboardScreenTest, SectionShortcutsTakeExactModifiersAndMainRowDigits) {
    BillingDashboardScreen& screen = open(1280);
    // Each switching row picks another section than the row before it, starting from 0, so a dead
    // shortcut cannot pass by leaving the old section in place. The last of them ends on 7, and
    // none of the digits in the rows marked -1 stands for 7, so a wrong switch there would show as
    // well.
    const std::vector<KeyCase> cases = {
        {Qt::Key_2, Qt::ControlModifier, 1},
        {Qt::Key_1, Qt::AltModifier, 0},
        {Qt::Key_3, Qt::ControlModifier, 2},
        {Qt::Key_4, Qt::AltModifier, 3},
        {Qt::Key_5, Qt::ControlModifier, 4},
        {Qt::Key_6, Qt::AltModifier, 5},
        {Qt::Key_7, Qt::ControlModifier, 6},
        {Qt::Key_8, Qt::AltModifier, 7},
        {Qt::Key_1, Qt::ControlModifier, 0},
        {Qt::Key_2, Qt::AltModifier, 1},
        {Qt::Key_3, Qt::AltModifier, 2},
        {Qt::Key_4, Qt::ControlModifier, 3},
        {Qt::Key_5, Qt::AltModifier, 4},
        {Qt::Key_6, Qt::ControlModifier, 5},
        {Qt::Key_7, Qt::AltModifier, 6},
        {Qt::Key_8, Qt::ControlModifier, 7},
        // The numeric keypad, a second modifier, and no modifier never switch.
        {Qt::Key_2, Qt::ControlModifier | Qt::KeypadModifier, -1},
        {Qt::Key_3, Qt::AltModifier | Qt::KeypadModifier, -1},
        {Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {Qt::Key_2, Qt::ControlModifier | Qt::AltModifier, -1},
        {Qt::Key_2, Qt::MetaModifier, -1},
        {Qt::Key_2, Qt::NoModifier, -1},
        {Qt::Key_9, Qt::ControlModifier, -1},
    };
    for (const KeyCase& c : cases) {
        // Read before the key press, since a row marked -1 is compared with wherever the previous
        // row left the screen.
        const int before = controller().selectedSectionIndex();
        QTest::keyClick(&screen, c.key, c.modifiers);
        spinEventLoop();
        EXPECT_EQ(controller().selectedSectionIndex(), c.section < 0 ? before : c.section)
            << "key " << c.key << " modifiers " << c.modifiers.toInt();
    }
    // A key pressed in a child (the focused page) reaches the map too.
    QWidget* page = screen.currentPage();
    ASSERT_NE(page, nullptr);
    // The table leaves section 7 selected, so arriving at 3 proves that this key press was
    // handled.
    QTest::keyClick(page, Qt::Key_4, Qt::ControlModifier);
    spinEventLoop();
    EXPECT_EQ(controller().selectedSectionIndex(), 3);
    EXPECT_EQ(standInTitle(&screen), "Products");
}

// Tries the same shortcut first from Products and then from Billing. The second half shows that
// the counter is really connected, so the zero in the first half means something.
TEST_F(DashboardScreenTest, SlotSettingsShortcutActsOnlyOnTheBillingSection) {
    int opened = 0;
    BillingDashboardOptions options;
    // Stands in for the real dialog: it counts the call and answers with no value, so no settings
    // are handed back and no window has to be closed.
    options.dialogs.editSlotSettings =
        [&opened](QWidget*, SlotSettingsRequest) -> QCoro::Task<std::optional<SlotSettingsAnswer>> {
        ++opened;
        co_return std::nullopt;
    };
    BillingDashboardScreen& screen = open(1280, std::move(options));
    QTest::keyClick(&screen, Qt::Key_4, Qt::ControlModifier);
    spinEventLoop();
    QTest::keyClick(&screen, Qt::Key_Comma, Qt::ControlModifier);
    // The dialog would be opened through a coroutine, so the loop runs once before the count is
    // expected to be still zero.
    spinEventLoop();
    EXPECT_EQ(opened, 0);
    QTest::keyClick(&screen, Qt::Key_1, Qt::ControlModifier);
    spinEventLoop();
    QTest::keyClick(&screen, Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return opened == 1; }, std::chrono::seconds(30)));
}

TEST_F(DashboardScreenTest, ToolShortcutsOpenTheirToolsWithoutTheGuide) {
    // Guide mode is on from the start, so the absence of a guide sheet after the two shortcuts is
    // not just the default behaviour.
    seedSettings(R"({"billingGuideMode":true})");
    std::vector<std::string> opened;
    BillingDashboardOptions options;
    // Both callbacks write into one list, so the comparison below checks the order of the calls
    // and that each tool opened once.
    options.tools.openBackupRestore = [&](ShellContext&) { opened.push_back("backup"); };
    options.tools.openPrinterSettings = [&](ShellContext&) { opened.push_back("printer"); };
    BillingDashboardScreen& screen = open(1280, std::move(options));
    QTest::keyClick(&screen, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(&screen, Qt::Key_P, Qt::ControlModifier);
    spinEventLoop();
    EXPECT_EQ(opened, (std::vector<std::string>{"backup", "printer"}));
    EXPECT_EQ(openDialog("guideSheet"), nullptr);
    // The compact backup icon offers its guide first in guide mode.
    resizeTo(900);
    QTest::mouseClick(findVisible<QToolButton>(&screen, "dashboardBackup"), Qt::LeftButton);
    QDialog* sheet = waitForDialog("guideSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("guideSheetTitle")->text(), "Backup And Restore");
    // The count is still two: the click on the icon showed the guide and did not start the backup
    // tool.
    EXPECT_EQ(opened.size(), 2u);
    sheet->findChild<QPushButton*>("guideSheetGotIt")->click();
    spinEventLoop();
}

TEST_F(DashboardScreenTest, GatedSectionAsksTheAdminPinAndCancelKeepsTheSection) {
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"1234"})");
    // The first prompt is refused and the second accepted. The list of reasons doubles as a count
    // of the prompts, which is how the test sees that a third one never came.
    std::deque<bool> answers{false, true};
    std::vector<std::string> reasons;
    BillingDashboardOptions options;
    options.dialogs.askAdminPin = [&](QWidget*, AdminPinRequest request) -> QCoro::Task<bool> {
        reasons.push_back(request.reason);
        const bool answer = answers.front();
        answers.pop_front();
        co_return answer;
    };
    BillingDashboardScreen& screen = open(1280, std::move(options));
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);  // Bills: open to staff
    spinEventLoop();
    ASSERT_EQ(controller().selectedSectionIndex(), 1);
    QTest::keyClick(&screen, Qt::Key_6, Qt::ControlModifier);  // Logs: not by default
    spinEventLoop();
    // Bills was opened just before without adding a reason, so the single entry belongs to Logs.
    EXPECT_EQ(reasons, (std::vector<std::string>{"open logs"}));
    EXPECT_EQ(controller().selectedSectionIndex(), 1);
    EXPECT_EQ(standInTitle(&screen), "Bills & Returns");

    // Alt+6 leads to the same section as Ctrl+6, and this time the prompt takes the second answer,
    // true. The index is awaited because the switch happens only after the answer.
    QTest::keyClick(&screen, Qt::Key_6, Qt::AltModifier);
    ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 5; },
                          std::chrono::seconds(5)));
    spinEventLoop();
    EXPECT_EQ(standInTitle(&screen), "Logs");
    // Choosing it again keeps the unlock: no second prompt.
    QTest::keyClick(&screen, Qt::Key_6, Qt::ControlModifier);
    spinEventLoop();
    EXPECT_EQ(reasons.size(), 2u);
    EXPECT_TRUE(controller().sectionAccess().allows("viewLogs", 5));
}

TEST_F(DashboardScreenTest, HistorySectionsWaitOnTheWarmUpPage) {
    // Passing false makes open() return once the window is exposed, which can be before the
    // history has loaded. That gap is what the test needs.
    BillingDashboardScreen& screen = open(1280, {}, false);
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);
    spinEventLoop(1);
    // A quick load may already be done at this point, so the warm-up text is checked only while
    // the history is still missing. The checks after waitForHistory hold in both cases.
    if (!controller().historyLoaded()) {
        auto* text = findVisible<QLabel>(&screen, "warmupText");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), "Loading saved bills, ledgers and stock history...");
    }
    waitForHistory();
    EXPECT_EQ(findVisible(&screen, "historyWarmupPage"), nullptr);
    EXPECT_EQ(standInTitle(&screen), "Bills & Returns");
}

// A journal found without its database is kept aside, and the recovery page
// names where, rather than an empty shop opening in its place.
TEST_F(DashboardScreenTest, AJournalWithoutItsDatabaseIsNamedOnTheRecoveryPage) {
    // Nothing has created the folder yet, because the services are built only inside open(). The
    // journal has to be there before that moment to be found by the load.
    std::filesystem::create_directories(databaseFile().parent_path());
    std::ofstream(databaseFile().string() + "-wal", std::ios::binary) << std::string(4096, 'x');
    BillingDashboardScreen& screen = open(1280);
    ASSERT_NE(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    auto* kept = findVisible<QTextEdit>(&screen, "recoveryKeptPath");
    ASSERT_NE(kept, nullptr);
    const std::string shown = kept->toPlainText().toStdString();
    // The kept file is named after the database path, then ".unreadable-", a middle part that is
    // not fixed here, and "-wal" at the end. Checking only the two ends leaves the middle part
    // free.
    EXPECT_TRUE(shown.starts_with(databaseFile().string() + ".unreadable-")) << shown;
    EXPECT_TRUE(shown.ends_with("-wal")) << shown;
    // The page must name a file that is really there, so the shown text is used as a path as it
    // stands.
    EXPECT_TRUE(std::filesystem::exists(shown));
    // A new database at the usual path would mean that an empty shop had been started after all.
    EXPECT_FALSE(std::filesystem::exists(databaseFile()));
}

TEST_F(DashboardScreenTest, UnreadableDatabaseShowsOnlyTheRecoveryPage) {
    std::filesystem::create_directories(databaseFile().parent_path());
    // A file of 4096 equal letters is no database, so the load fails on its content and not on a
    // missing file.
    std::ofstream(databaseFile(), std::ios::binary) << std::string(4096, 'x');
    int restores = 0;
    BillingDashboardOptions options;
    options.tools.openRestoreTools = [&](ShellContext&) { ++restores; };
    BillingDashboardScreen& screen = open(1280, std::move(options));
    // waitForHistory also ends on a load error, so open() returns here although no history was
    // loaded. The rest of the test makes sense only with that error set.
    ASSERT_TRUE(controller().storeLoadError().has_value());
    EXPECT_NE(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    EXPECT_EQ(findVisible<QLabel>(&screen, "recoveryTitle")->text(), "Billing data needs recovery");
    EXPECT_EQ(findVisible<QLabel>(&screen, "recoveryError")->text(),
              "Billing database could not be read safely. Restore from the latest backup before "
              "continuing.");
    EXPECT_EQ(findVisible<QLabel>(&screen, "recoveryStop")->text(),
              "Stop billing on this device until the data is checked or restored.");
    EXPECT_EQ(findVisible<QTextEdit>(&screen, "recoveryDatabasePath")->toPlainText().toStdString(),
              databaseFile().string());
    EXPECT_EQ(findVisible(&screen, "desktopBillingTopBar"), nullptr);
    EXPECT_EQ(findVisible(&screen, "compactBottomBar"), nullptr);
    // The recovery page carries none of the seven tool buttons, help included.
    EXPECT_TRUE(visibleActions(&screen).isEmpty());
    EXPECT_NE(findVisible<QLabel>(&screen, "desktopVersionBadge"), nullptr);
    // No shortcuts on this page.
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    EXPECT_EQ(controller().selectedSectionIndex(), 0);
    EXPECT_NE(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    QTest::mouseClick(findVisible<QPushButton>(&screen, "recoveryRestore"), Qt::LeftButton);
    EXPECT_EQ(restores, 1);
    // The back arrow leaves at once: nothing is open to lose.
    QTest::mouseClick(findVisible<QToolButton>(&screen, "dashboardBack"), Qt::LeftButton);
    spinEventLoop();
    // open() pushes a plain page below the dashboard, so a depth of 1 means the screen was popped.
    // No confirmation is answered on the way, unlike when leaving a loaded dashboard.
    EXPECT_EQ(_navigator->depth(), 1);
}

TEST_F(DashboardScreenTest, PastDateStripNamesTheOlderDateWhileABillIsOpen) {
    // The settings have to be written before seed() is called, because seed() reaches app(), which
    // writes default settings if there are none and then builds the services. The date lies three
    // days before the manual clock's 10 March 2026.
    seedSettings(R"({"billingActiveDate":"2026-03-07"})");
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    // One stored draft with a line in it is what counts as an open bill, both for the wording of
    // the strip and for the refusal after the click on Change.
    snapshot.drafts = {storedDraft(1, {billLine("Tea", 2)})};
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open(1280);
    auto* strip = findVisible(&screen, "pastBillingDateWarning");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(findVisible<QLabel>(&screen, "pastBillingDateWarningTitle")->text(),
              "Older billing date active: 07 Mar 2026");
    EXPECT_EQ(findVisible<QLabel>(&screen, "pastBillingDateWarningText")->text(),
              "Today is 10 Mar 2026. New entries use the older date. Finish active bills before "
              "changing it.");
    // The chip follows the active billing date and not the clock, which still stands at 10 March.
    EXPECT_EQ(findVisible<QLabel>(&screen, "desktopDateChipDate")->text(), "07 Mar 2026");
    // "Change" runs the picker, which refuses while a bill is open.
    QTest::mouseClick(findVisible<QPushButton>(&screen, "pastBillingDateChange"), Qt::LeftButton);
    auto* snack = screen.window()->findChild<QLabel*>("snackBar");
    // The message is searched for from the window, not from the screen, and again on each poll
    // until it appears. The pointer is then known not to be null.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (snack = screen.window()->findChild<QLabel*>("snackBar")) != nullptr; }));
    EXPECT_EQ(snack->text(), "Save all active bills before changing the billing date.");
}

TEST_F(DashboardScreenTest, ClosedActiveDateShowsClosedOnTheChipAndTheCompactIcon) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    // The closed day is the manual clock's own date, which is also the active date when the
    // settings name none. The chip then shows the word in place of the time.
    snapshot.dayCloses = {dayClose("close-1", Timestamp::local(2026, 3, 10))};
    seed(std::move(snapshot));
    BillingDashboardScreen& screen = open(1280);
    EXPECT_EQ(findVisible<QLabel>(&screen, "desktopDateChipTime")->text(), "Closed");
    resizeTo(900);
    EXPECT_EQ(findVisible<QToolButton>(&screen, "dashboardDate")->toolTip(),
              "Billing date: 10 Mar 2026 (closed)");
}

// Starts a line write and tries the keyboard and the back arrow while it is still running. The
// same shortcut is tried again afterwards to show that the block is lifted.
TEST_F(DashboardScreenTest, DuringALineWriteClicksKeysAndBackDoNothing) {
    BillingDashboardScreen& screen = open(1280);
    bool done = false;
    // The coroutine reads its captures through the lambda object, so the lambda is kept in a
    // variable that lives until the write is done. Calling a temporary one would leave the
    // captures dangling after the first suspension.
    auto adding = [&]() -> QCoro::Task<void> {
        co_await controller()._addItemToSelectedSlot(billLine("Tea", 1), "manual");
        done = true;
    };
    // A QCoro task starts running at the call and returns at its first real suspension. That is
    // why the controller can already report a running write on the next line, without a spin of
    // the event loop.
    auto task = adding();
    ASSERT_TRUE(controller().isMutatingDraft());
    QWidget* blocker = screen.findChild<QWidget*>("dashboardInputBlocker");
    EXPECT_TRUE(blocker->isVisible());
    // The blocker has to cover the whole screen, so its geometry is compared with the screen's own
    // rectangle.
    EXPECT_EQ(blocker->geometry(), screen.rect());
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);
    // QTest delivers this click to the named button itself, so a widget lying on top would not be
    // enough to stop it.
    QTest::mouseClick(findVisible<QToolButton>(&screen, "dashboardBack"), Qt::LeftButton);
    EXPECT_EQ(controller().selectedSectionIndex(), 0);
    ASSERT_TRUE(spinUntil([&] { return done; }, std::chrono::seconds(10)));
    spinEventLoop();
    // Checked after the write has ended and the loop has run, so the click was dropped and not
    // merely put off until later.
    EXPECT_EQ(openDialog("confirmDialog"), nullptr);
    EXPECT_FALSE(blocker->isVisible());
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    EXPECT_EQ(controller().selectedSectionIndex(), 1);
}

TEST_F(DashboardScreenTest, RetryLoadAfterTheDatabaseIsRepairedShowsTheSections) {
    std::filesystem::create_directories(databaseFile().parent_path());
    std::ofstream(databaseFile(), std::ios::binary) << std::string(4096, 'x');
    BillingDashboardScreen& screen = open(1280);
    ASSERT_NE(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    // The store is closed before its file is removed, so the file is not taken away from under an
    // open store. Retry then has to open the same path again.
    run(app().store.close());
    std::filesystem::remove(databaseFile());  // a restore would put a good file here
    QTest::mouseClick(findVisible<QPushButton>(&screen, "recoveryRetry"), Qt::LeftButton);
    // Both conditions are needed: the error must be gone and the history must be there before the
    // page and the top bar are looked at.
    ASSERT_TRUE(
        spinUntil([&] { return !controller().storeLoadError() && controller().historyLoaded(); },
                  std::chrono::seconds(10)));
    spinEventLoop();
    EXPECT_FALSE(controller().storeLoadError().has_value());
    EXPECT_EQ(findVisible(&screen, "storeLoadFailurePage"), nullptr);
    EXPECT_EQ(standInTitle(&screen), "Billing");
    EXPECT_NE(findVisible(&screen, "desktopBillingTopBar"), nullptr);
}

TEST_F(DashboardScreenTest, ToolsMenuHasSixEntriesOnBillingAndFiveElsewhere) {
    BillingDashboardScreen& screen = open(1280);
    // Clicks the Tools button, waits for the menu and returns it together with its labels. The
    // menu is still open on return, so the caller has to close it before the next step.
    auto entries = [&] {
        QTest::mouseClick(findVisible<QPushButton>(&screen, "desktopToolsButton"), Qt::LeftButton);
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return (menu = screen.findChild<QMenu*>("desktopToolsMenu")) && menu->isVisible();
        }));
        QStringList labels;
        for (QAction* action : menu->actions()) {
            // The label is read from the action's data, which is free of whatever the displayed
            // text adds to it.
            labels << action->data().toString();
        }
        return std::make_pair(menu, labels);
    };
    auto [menu, labels] = entries();
    // Dark is the stored default.
    EXPECT_EQ(labels, (QStringList{"Switch to light mode", "Billing date", "Add purchase",
                                   "Slot settings", "Printer settings", "Backup and restore"}));
    const QString darkStyle = screen.styleSheet();
    // Triggering an action from code does not close its menu, hence the explicit close that
    // follows.
    menu->actions()[0]->trigger();
    menu->close();
    // The appearance changes only some time after the trigger, so it is awaited before the style
    // sheet is compared.
    ASSERT_TRUE(spinUntil([&] { return app().appearance.lightMode(); }, std::chrono::seconds(30)));
    spinEventLoop();
    EXPECT_EQ(screen.styleSheet(), dashboardStyleSheet(true));
    EXPECT_NE(screen.styleSheet(), darkStyle);
    // Moving to Products takes away only Slot settings, which leaves five of the six entries. The
    // first one now offers the dark mode, because the light one is on.
    QTest::keyClick(&screen, Qt::Key_4, Qt::ControlModifier);
    spinEventLoop();
    auto [second, others] = entries();
    EXPECT_EQ(others, (QStringList{"Switch to dark mode", "Billing date", "Add purchase",
                                   "Printer settings", "Backup and restore"}));
    second->close();
    spinEventLoop();
}

// From the keyboard alone: Enter on the focused Tools button opens the menu
// with its first item active, and Enter takes that item.
TEST_F(DashboardScreenTest, ToolsMenuOpensOnItsFirstItemForTheKeyboard) {
    // The test puts in both hooks itself before the screen is opened. The Enter press on the
    // button and the active first item checked below depend on them.
    installEnterClicksFocusedButton();
    installMenuFirstItemActive();
    BillingDashboardScreen& screen = open(1280);
    // Qt gives a widget the keyboard focus only in the active window, so the window is activated
    // and awaited before setFocus.
    QApplication::setActiveWindow(screen.window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.window()));
    auto* tools = findVisible<QPushButton>(&screen, "desktopToolsButton");
    tools->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tools, Qt::Key_Return);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (menu = screen.findChild<QMenu*>("desktopToolsMenu")) && menu->isVisible();
    }));
    // No arrow key has been pressed since the menu opened, so an active item can only have been
    // chosen by the opening itself.
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->data().toString(), "Switch to light mode");
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(spinUntil([&] { return app().appearance.lightMode(); }, std::chrono::seconds(30)));
    spinEventLoop();
}

TEST_F(DashboardScreenTest, DesktopPagesAreFramedOnlyWhenWiderThanTheirWidthPlus48) {
    // The frame starts above 1280 + 48 = 1328 pixels. At 1327 the page still fills the window, and
    // at 1329 it is held to 1280.
    BillingDashboardScreen& screen = open(1327);
    QTest::keyClick(&screen, Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    ASSERT_EQ(standInTitle(&screen), "Bills & Returns");
    EXPECT_EQ(screen.currentPage()->width(), 1327);
    resizeTo(1329);
    EXPECT_EQ(screen.currentPage()->width(), 1280);
    // The remaining 49 pixels are halved by integer division, so the page starts at 24 and the odd
    // pixel falls on the right.
    EXPECT_EQ(screen.currentPage()->x(), (1329 - 1280) / 2);
    // The compact layout frames the same page across the whole width.
    const QPointer<QWidget> page = screen.currentPage();
    resizeTo(979);
    ASSERT_EQ(screen.currentPage(), page.get());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->width(), 979);
    resizeTo(1329);
    ASSERT_EQ(screen.currentPage(), page.get());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->x(), (1329 - 1280) / 2);
    // The Billing section is never framed.
    QTest::keyClick(&screen, Qt::Key_1, Qt::ControlModifier);
    spinEventLoop();
    EXPECT_EQ(screen.currentPage()->width(), 1329);
}

TEST_F(DashboardScreenTest, LeavingAsksFirstAndCancelKeepsTheSection) {
    BillingDashboardScreen& screen = open(1280);
    // Starting from Products and not from the first section lets the test see that Cancel kept the
    // selection and did not reset it.
    QTest::keyClick(&screen, Qt::Key_4, Qt::ControlModifier);
    spinEventLoop();
    auto* back = findVisible<QToolButton>(&screen, "dashboardBack");
    QTest::mouseClick(back, Qt::LeftButton);
    QDialog* dialog = waitForDialog("confirmDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Close billing mode?");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogText")->text(),
              "Any active bills and GTC drafts will stay saved. Close billing mode now?");
    EXPECT_EQ(dialog->findChild<QPushButton*>("cancelButton")->text(), "Cancel");
    EXPECT_EQ(dialog->findChild<QPushButton*>("confirmButton")->text(), "Close");
    EXPECT_EQ(dialog->findChild<QPushButton*>("confirmButton")->property("role"), "primary");
    QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    spinEventLoop();
    // Two levels are the plain page pushed by open() and the dashboard above it, so the screen is
    // still there.
    EXPECT_EQ(_navigator->depth(), 2);
    EXPECT_EQ(controller().selectedSectionIndex(), 3);

    // The button found earlier can be used again because Cancel left the screen as it was.
    QTest::mouseClick(back, Qt::LeftButton);
    dialog = waitForDialog("confirmDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // Once the depth is 1 the screen has been popped, so nothing after this line touches it or its
    // controller.
    ASSERT_TRUE(spinUntil([&] { return _navigator->depth() == 1; }, std::chrono::seconds(30)));
}

// Escape does what the back arrow does wherever nothing else takes it, but
// on the counter it only clears the entry: in a product field holding text it
// clears it, and elsewhere on the Billing page it does nothing (the next scan
// must not land in a question); from another section it asks to close.
TEST_F(DashboardScreenTest, EscapeAsksToCloseAsTheBackArrowDoes) {
    BillingDashboardScreen& screen = open(1280);
    // Section 0 is built as the real Billing page by default, and the cast gives access to its
    // product field.
    auto* page = qobject_cast<BillingPage*>(screen.currentPage());
    ASSERT_NE(page, nullptr);
    QLineEdit* field = page->productField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Tea"));
    QTest::keyClick(field, Qt::Key_Escape);
    spinEventLoop();
    EXPECT_EQ(field->text(), "");
    // The first Escape was used up by the field with its text, so no question may be open.
    EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr);

    for (const int section : {0, 3}) {
        SCOPED_TRACE(section);
        // The digit keys have consecutive codes, so 0 gives Key_1 and 3 gives Key_4, matching the
        // shortcuts for those sections.
        QTest::keyClick(&screen, static_cast<Qt::Key>(Qt::Key_1 + section), Qt::ControlModifier);
        spinEventLoop();
        // Where the keys are in the window (a closed dialog may leave the
        // application's focus unset offscreen).
        QWidget* focused = screen.window()->focusWidget();
        // The key goes to the focused widget as it would for a user, or to the screen itself if
        // the window has none.
        QTest::keyClick(focused ? focused : static_cast<QWidget*>(&screen), Qt::Key_Escape);
        if (section == 0) {
            // There is nothing to wait for when no dialog is expected, so the loop is spun to give
            // a wrong one the chance to appear.
            spinEventLoop();
            EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr);
            continue;
        }
        QDialog* dialog = waitForDialog("confirmDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Close billing mode?");
        QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        spinEventLoop();
        EXPECT_EQ(_navigator->depth(), 2);
        EXPECT_EQ(controller().selectedSectionIndex(), section);
    }
}

// ---- Shared kit

TEST_F(DashboardScreenTest, ANewOverlayMessageReplacesTheShownOneAndGetsItsFullTime) {
    BillingDashboardScreen& screen = open(1280);
    // The timer is a child of its banner and is deleted with it, so it is held by a pointer that
    // turns null then.
    const auto timerOf = [](QWidget* banner) {
        return QPointer<QTimer>(banner->findChild<QTimer*>("overlayMessageTimer"));
    };
    // The spaces around the text are there to show that it is trimmed before it is displayed.
    showOverlayMessage(&screen, QStringLiteral("  First  "));
    QPointer<QWidget> first = currentOverlayMessage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->findChild<QLabel*>("overlayMessageText")->text(), "First");
    // The message lies over the screen, and with this attribute the mouse reaches the widgets
    // below it.
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPointer<QTimer> firstTimer = timerOf(first);
    ASSERT_NE(firstTimer, nullptr);
    EXPECT_TRUE(firstTimer->isActive());
    EXPECT_EQ(firstTimer->interval(), kOverlayMessageMs);
    showOverlayMessage(&screen, QStringLiteral("   "));  // nothing to show: it stays
    EXPECT_EQ(currentOverlayMessage(), first);
    EXPECT_TRUE(firstTimer->isActive());

    showOverlayMessage(&screen, QStringLiteral("Second"));
    QWidget* second = currentOverlayMessage();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The old banner may already be deleted or may only be hidden until its deletion, and both
    // count as gone. The old timer is treated the same way below.
    EXPECT_TRUE(!first || !first->isVisible());  // gone at once, not faded out
    EXPECT_EQ(second->findChild<QLabel*>("overlayMessageText")->text(), "Second");
    // The second runs its own full time; the end of the first's is gone.
    EXPECT_TRUE(!firstTimer || !firstTimer->isActive());
    const QPointer<QTimer> secondTimer = timerOf(second);
    ASSERT_NE(secondTimer, nullptr);
    EXPECT_TRUE(secondTimer->isActive());
    EXPECT_EQ(secondTimer->interval(), kOverlayMessageMs);
    EXPECT_EQ(currentOverlayMessage(), second);
    // The timer is fired by hand, so the test does not have to wait for the whole display time.
    // The message must be gone as soon as the timer has run.
    ASSERT_TRUE(fireTimer(secondTimer));
    EXPECT_EQ(currentOverlayMessage(), nullptr);
}

TEST_F(DashboardScreenTest, GuideSheetWithoutPointsShowsHeadingAndGotIt) {
    BillingDashboardScreen& screen = open(1280);
    // The empty third field is the list of points. The call is detached because the test does not
    // wait for the sheet's result but works on the open dialog.
    detach(showGuideInfoSheet(&screen, GuideInfo{"Delete Product", "Removes a product.", {}}));
    QDialog* sheet = waitForDialog("guideSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("guideSheetTitle")->text(), "Delete Product");
    EXPECT_EQ(sheet->findChild<QLabel*>("guideSheetPurpose")->text(), "Removes a product.");
    EXPECT_TRUE(sheet->findChildren<QLabel*>("guideSheetPoint").isEmpty());
    sheet->findChild<QPushButton*>("guideSheetGotIt")->click();
    spinEventLoop();
    EXPECT_EQ(openDialog("guideSheet"), nullptr);
}

// ---- Help, guide mode and the coach mark

// Opens the help dialog from the app bar.
QDialog* openHelp(QWidget* screen) {
    // Callers compare the result with null before using it, so a help dialog that does not open
    // ends the test with a clear failure.
    QTest::mouseClick(findVisible<QToolButton>(screen, "dashboardHelp"), Qt::LeftButton);
    return waitForDialog("offlineHelpDialog");
}

TEST_F(DashboardScreenTest, HelpGuideDestinationTogglesGuideModeWithItsSnackBars) {
    BillingDashboardScreen& screen = open(1280);
    QDialog* help = openHelp(&screen);
    ASSERT_NE(help, nullptr);
    auto* toggle = help->findChild<QPushButton*>("helpGuideToggle");
    // The button names what a click will do and not the present state, so "Turn on" means that
    // guide mode is off.
    EXPECT_EQ(toggle->text(), "Turn on tap-to-explain Guide Mode");
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return controller().guideMode(); }, std::chrono::seconds(30)));
    spinEventLoop();
    // The controller's flag alone would be lost at the next start, so the stored setting is
    // checked as well.
    EXPECT_EQ(app().settings.getBool("billingGuideMode"), true);
    EXPECT_EQ(screen.window()->findChild<QLabel*>("snackBar")->text(),
              "Guide Mode ON. Tap buttons to learn what they do.");
    auto* banner = findVisible(&screen, "guideModeBanner");
    ASSERT_NE(banner, nullptr);
    // In guide mode a section change shows the section's guide and still
    // switches.
    QTest::keyClick(&screen, Qt::Key_4, Qt::ControlModifier);
    QDialog* sheet = waitForDialog("guideSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("guideSheetTitle")->text(), "Products");
    EXPECT_EQ(sheet->findChildren<QLabel*>("guideSheetPoint").size(), 2);
    // The sheet is still open here, so the section changed without waiting for it to be closed.
    EXPECT_EQ(controller().selectedSectionIndex(), 3);
    sheet->findChild<QPushButton*>("guideSheetGotIt")->click();
    spinEventLoop();

    // The help is opened afresh and the button looked up in the new dialog, because the earlier
    // pointer belongs to the first one.
    help = openHelp(&screen);
    ASSERT_NE(help, nullptr);
    toggle = help->findChild<QPushButton*>("helpGuideToggle");
    EXPECT_EQ(toggle->text(), "Turn off tap-to-explain Guide Mode");
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !controller().guideMode(); }, std::chrono::seconds(30)));
    spinEventLoop();
    EXPECT_EQ(screen.window()->findChild<QLabel*>("snackBar")->text(),
              "Guide Mode OFF. Buttons will work normally.");
    EXPECT_EQ(findVisible(&screen, "guideModeBanner"), nullptr);
}

TEST_F(DashboardScreenTest, HelpProductsDestinationGoesThroughTheAdminPin) {
    // The staff permissions are a JSON text stored as a string inside the settings JSON, hence the
    // escaped quotes. With viewProducts set to false, Products needs the admin PIN.
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"1234",)"
                 R"("billingStaffPermissions":"{\"viewProducts\":false}"})");
    std::vector<std::string> reasons;
    BillingDashboardOptions options;
    options.dialogs.askAdminPin = [&](QWidget*, AdminPinRequest request) -> QCoro::Task<bool> {
        reasons.push_back(request.reason);
        co_return false;
    };
    BillingDashboardScreen& screen = open(1280, std::move(options));
    QDialog* help = openHelp(&screen);
    ASSERT_NE(help, nullptr);
    // The search narrows the list, so that the visible tile picked next is the one leading to
    // Products.
    QTest::keyClicks(help->findChild<QLineEdit*>("helpSearch"), "barcode scanner");
    spinEventLoop();
    QWidget* tile = findVisible(help, "helpTile");
    ASSERT_NE(tile, nullptr);
    // The header is clicked first to unfold the tile, and only then its action button.
    QTest::mouseClick(tile->findChild<QPushButton*>("helpTileHeader"), Qt::LeftButton);
    QTest::mouseClick(tile->findChild<QPushButton*>("helpTileAction"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !reasons.empty(); }, std::chrono::seconds(30)));
    spinEventLoop();
    EXPECT_EQ(reasons, (std::vector<std::string>{"open products"}));
    // The refused PIN leaves the dashboard on Billing, although the request came from the help
    // dialog and not from a shortcut.
    EXPECT_EQ(controller().selectedSectionIndex(), 0);
    EXPECT_EQ(standInTitle(&screen), "Billing");
}

TEST_F(DashboardScreenTest, CoachMarkPointsAtTheHelpButtonOnceAndIsRememberedWhenClosed) {
    // Passing false keeps the fixture from marking the coach mark as seen, which it does for the
    // other tests.
    seedSettings("{}", false);
    BillingDashboardScreen& screen = open(1280);
    QWidget* overlay = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (overlay = findVisible(screen.window(), "guideOverlay")) != nullptr; }, 3000));
    EXPECT_EQ(overlay->findChild<QLabel*>("guideTitle")->text(), "Guide Mode");
    EXPECT_TRUE(overlay->findChild<QLabel*>("guideText")
                    ->text()
                    .startsWith("Open this help button to search offline instructions."));
    // Showing the mark alone must not store anything. The setting appears only after the button is
    // clicked, so a program closed before that would show it again.
    EXPECT_FALSE(app().settings.getBool("billingGuideToggleIntroShown").has_value());
    QTest::mouseClick(overlay->findChild<QPushButton*>("guideNext"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !findVisible(screen.window(), "guideOverlay"); }));
    EXPECT_EQ(app().settings.getBool("billingGuideToggleIntroShown"), true);
}

// ---- Shared kit parts

TEST_F(DashboardScreenTest, DeleteConfirmationAnswersTrueOnlyForDelete) {
    BillingDashboardScreen& screen = open(1280);
    // "Delete", "Cancel", and Escape (the back key).
    const std::vector<std::pair<QString, bool>> cases{
        {"deleteButton", true}, {"cancelButton", false}, {"", false}};
    for (const auto& [button, expected] : cases) {
        // Starts without a value, so an answer of false can be told apart from no answer yet.
        std::optional<bool> answer;
        auto asking = [&]() -> QCoro::Task<void> {
            answer = co_await confirmDeleteAction(&screen, "Remove Tea?", "Delete Product");
        };
        auto task = asking();
        QDialog* dialog = waitForDialog("deleteConfirmDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Delete Product");
        EXPECT_EQ(dialog->findChild<QLabel*>("dialogText")->text(), "Remove Tea?");
        if (button.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
        }
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, std::chrono::seconds(30)));
        EXPECT_EQ(*answer, expected) << button.toStdString();
    }
}

TEST_F(DashboardScreenTest, DateFilterPickerOpensInsideItsRange) {
    BillingDashboardScreen& screen = open(1280);
    // The outer optional says whether the picker has finished, the inner one whether a date was
    // chosen. A cancelled picker would therefore still end the wait.
    std::optional<std::optional<QDate>> picked;
    auto picking = [&]() -> QCoro::Task<void> {
        picked = co_await showBillingDateFilterPicker(&screen, "Select log filter from date",
                                                      QDate(2020, 5, 5));
    };
    auto task = picking();
    QDialog* dialog = waitForDialog("datePickerDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>("datePickerTitle")->text(), "Select log filter from date");
    auto* calendar = dialog->findChild<QCalendarWidget*>("datePickerCalendar");
    // The calendar that rings the day the keys move.
    EXPECT_NE(dynamic_cast<RingedCalendar*>(calendar), nullptr);
    // The range comes from the manual clock: 2026 minus two years gives 1 January 2024, and the
    // last day is today. The requested 5 May 2020 lies before it, so the picker opens on the first
    // allowed day.
    EXPECT_EQ(calendar->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 3, 10));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 1, 1));
    calendar->setSelectedDate(QDate(2025, 7, 1));
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return picked.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(*picked, QDate(2025, 7, 1));
}

TEST(DashboardKitTest, ColoursFollowTheAppearanceExceptTheDarkPanelSet) {
    const DesktopColors light = desktopColors(true);
    const DesktopColors dark = desktopColors(false);
    EXPECT_EQ(light.canvas, QColor(0xF4F7F8));
    EXPECT_EQ(dark.canvas, QColor(0x070B10));
    EXPECT_EQ(light.pageHeader, light.header);
    // rgb() leaves out the transparency, so this compares only the base colour. The soft border is
    // the section border at 72 percent opacity, which the next line checks.
    EXPECT_EQ(dark.softBorder.rgb(), dark.sectionBorder.rgb());
    // The opacity is stored as a whole number inside QColor, so it is compared with a small
    // tolerance and not for equality.
    EXPECT_NEAR(dark.softBorder.alphaF(), 0.72, 0.01);
    EXPECT_NEAR(light.focus.alphaF(), 0.12, 0.01);
    // The one colour compared here for being the same in both appearances, as the dark panel keeps
    // its look in light mode too.
    EXPECT_EQ(light.darkPanelWarningText, dark.darkPanelWarningText);
    EXPECT_NE(dashboardStyleSheet(true), dashboardStyleSheet(false));
}

TEST(DashboardKitTest, DatePickerRangeRunsFromJanuaryTwoYearsBackToToday) {
    const QDate today(2025, 6, 10);
    // For a day in 2025 the range starts on 1 January 2023. The date from 2020 is too early and is
    // moved up to that first day.
    const DatePickerRange old = billingDatePickerRange(today, QDate(2020, 5, 5));
    EXPECT_EQ(old.first, QDate(2023, 1, 1));
    EXPECT_EQ(old.last, today);
    EXPECT_EQ(old.initial, QDate(2023, 1, 1));
    // A date after today is pulled back to today, while one inside the range, here the leap day of
    // 2024, is kept as it is.
    EXPECT_EQ(billingDatePickerRange(today, QDate(2026, 1, 1)).initial, today);
    EXPECT_EQ(billingDatePickerRange(today, QDate(2024, 2, 29)).initial, QDate(2024, 2, 29));
}

TEST(DashboardKitTest, AlertsGuideCountsItsAlerts) {
    // The number passed in ends up in the first point and chooses between "alert" and "alerts";
    // zero has a sentence of its own.
    EXPECT_EQ(DashboardSections::_appBarGuide("alerts", 1).points[0],
              "1 alert currently need attention.");
    EXPECT_EQ(DashboardSections::_appBarGuide("alerts", 2).points[0],
              "2 alerts currently need attention.");
    EXPECT_EQ(DashboardSections::_appBarGuide("alerts", 0).points[0],
              "No active alerts are available right now.");
    // A key without a guide of its own gets the general one, and the count may be left out.
    EXPECT_EQ(DashboardSections::_appBarGuide("anything").title, "Guide Mode");
}

}  // namespace
}  // namespace lumbrisk::testing
