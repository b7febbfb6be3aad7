// Billing Mode by keyboard alone: where the focus goes after a section
// change, a dialog and a refusal, the section keys wherever the focus is,
// the entry card's tab order, the one guide banner per page and messages
// shown while a dialog is open.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "async/detach.h"
#include "billing/admin/admin_pin_dialogs.h"
#include "billing/page/views/billing_page.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/slot_boards.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "dashboard_test_records.h"
#include "parties/views/parties_page.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_kit.h"

namespace lumbrisk::testing {
namespace {

class DashboardFocusTest : public DashboardScreenTest {
protected:
    BillingDashboardScreen& openActive(int width = 1280) {
        BillingDashboardScreen& screen = open(width);
        _host->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(_host.get()));
        spinEventLoop();
        return screen;
    }

    // A key as the keyboard sends it: to the focused widget, or to the
    // window when nothing has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : _host.get(), key, modifiers);
    }

    QLineEdit* productField() {
        auto* page = qobject_cast<BillingPage*>(_screen->currentPage());
        return page ? page->productField() : nullptr;
    }

    // Whether a shown control of the screen of that name takes the keys
    // within a few seconds.
    bool focusedIs(const char* name) {
        return spinUntil(
            [&] {
                QWidget* focused = _host->focusWidget();
                return focused && focused->objectName() == QLatin1String(name) &&
                       focused->isVisible() && _screen->isAncestorOf(focused);
            },
            std::chrono::seconds(5));
    }

    bool focusInScreen() const {
        QWidget* focused = QApplication::focusWidget();
        return focused && (focused == _screen || _screen->isAncestorOf(focused));
    }
};

TEST_F(DashboardFocusTest, SectionKeysWorkAfterEveryChangeAndBillingTakesTheProductField) {
    openActive();
    ASSERT_TRUE(spinUntil([&] { return productField() && productField()->hasFocus(); },
                          std::chrono::seconds(5)));
    // Each key goes where a real keyboard sends it: the old page (and the
    // focus inside it) is gone after every change.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int section;
    } steps[] = {
        {Qt::Key_5, Qt::ControlModifier, 4}, {Qt::Key_2, Qt::ControlModifier, 1},
        {Qt::Key_7, Qt::ControlModifier, 6}, {Qt::Key_2, Qt::AltModifier, 1},
        {Qt::Key_8, Qt::AltModifier, 7},     {Qt::Key_4, Qt::ControlModifier, 3},
        {Qt::Key_1, Qt::AltModifier, 0},     {Qt::Key_3, Qt::ControlModifier, 2},
        {Qt::Key_1, Qt::ControlModifier, 0},
    };
    for (const auto& step : steps) {
        press(step.key, step.modifiers);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == step.section; },
                              std::chrono::seconds(5)))
            << "section " << step.section;
        spinEventLoop();
        EXPECT_TRUE(focusInScreen()) << "section " << step.section;
    }
    EXPECT_TRUE(productField()->hasFocus());

    // Even with the focus on the host window the keys reach the shell.
    _host->setFocus();
    QTest::keyClick(_host.get(), Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 1; },
                          std::chrono::seconds(5)));
}

TEST_F(DashboardFocusTest, TabFollowsTheEntryCardAndTheProductFieldComesBack) {
    openActive();
    auto* page = qobject_cast<BillingPage*>(_screen->currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(
        spinUntil([&] { return page->productField()->hasFocus(); }, std::chrono::seconds(30)));
    const std::vector<QWidget*> order{page->quantityField(), page->rateField(),
                                      page->findChild<QPushButton*>("billingAddButton")};
    for (QWidget* expected : order) {
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), expected)
            << "on " << QApplication::focusWidget()->objectName().toStdString();
    }

    // A dialog closed with Escape gives the keys back to the product field.
    page->rateField()->setFocus();
    press(Qt::Key_D, Qt::ControlModifier);
    QDialog* picker = waitForDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    QTest::keyClick(picker, Qt::Key_Escape);
    // The window's focus goes there; it shows once the window is active
    // again (the window manager's part, done by hand here).
    ASSERT_TRUE(spinUntil([&] { return _host->focusWidget() == page->productField(); },
                          std::chrono::seconds(5)));
    QApplication::setActiveWindow(_host.get());
    EXPECT_TRUE(page->productField()->hasFocus());

    // So does a page rebuilt for a narrower window.
    resizeTo(1000);
    ASSERT_TRUE(spinUntil([&] { return productField() && productField()->hasFocus(); },
                          std::chrono::seconds(5)));
    // A refusal keeps the keys at the counter: F9 on an empty bill.
    press(Qt::Key_F9);
    spinEventLoop();
    ASSERT_NE(currentOverlayMessage(), nullptr);
    EXPECT_TRUE(productField()->hasFocus());
    press(Qt::Key_5, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 4; },
                          std::chrono::seconds(5)));
}

TEST_F(DashboardFocusTest, OneGuideBannerPerPageShowingThePageGuide) {
    seedSettings(R"({"billingGuideMode":true})");
    openActive();
    const char* titles[] = {"Guide Mode is ON", "Bills Guide", "Parties Guide", "Products Guide",
                            "Stock Guide",      "Logs Guide",  "Tokens Guide",  "Reports Guide"};
    const auto dismissSheet = [] {
        if (QDialog* sheet = waitForDialog("guideSheet", 1000)) {
            sheet->findChild<QPushButton*>("guideSheetGotIt")->click();
            (void)spinUntil([] { return openDialog("guideSheet") == nullptr; },
                            std::chrono::seconds(5));
        }
    };
    for (int section : {1, 2, 3, 4, 5, 6, 7, 0}) {
        QTest::keyClick(_screen, static_cast<Qt::Key>(Qt::Key_1 + section), Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == section; },
                              std::chrono::seconds(5)));
        dismissSheet();  // the section's own guide, shown on the change
        spinEventLoop();
        int banners = 0;
        for (QWidget* widget : _screen->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // "guideModeBanner", "guideBanner", "tokensGuideBanner", ...
            if (widget->isVisible() && name.contains(QStringLiteral("uide")) &&
                name.endsWith(QStringLiteral("Banner"))) {
                ++banners;
            }
        }
        EXPECT_EQ(banners, 1) << "section " << section;
        QWidget* banner = findVisible(_screen, "guideModeBanner");
        ASSERT_NE(banner, nullptr);
        const QPoint centre = banner->rect().center();
        QCursor::setPos(banner->mapToGlobal(centre));
        QTest::mouseClick(banner, Qt::LeftButton, {}, centre);
        QDialog* sheet = waitForDialog("guideSheet");
        ASSERT_NE(sheet, nullptr) << "section " << section;
        EXPECT_EQ(sheet->findChild<QLabel*>("guideSheetTitle")->text(), titles[section]);
        sheet->findChild<QPushButton*>("guideSheetGotIt")->click();
        ASSERT_TRUE(spinUntil([] { return openDialog("guideSheet") == nullptr; },
                              std::chrono::seconds(30)));
    }
}

// A page without a field: after a dialog its first button has the focus,
// so the focus shows and Tab goes on from there.
TEST_F(DashboardFocusTest, APageWithoutFieldsGivesTheFocusToItsFirstControl) {
    BillingDashboardScreen& screen = openActive();
    press(Qt::Key_4, Qt::ControlModifier);  // Products, with no products
    ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 3; },
                          std::chrono::seconds(5)));
    spinEventLoop();
    QWidget* page = screen.currentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(firstField(page), nullptr);
    QWidget* control = firstControl(page);
    ASSERT_NE(control, nullptr);

    auto* dialog = new QDialog(&screen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(
        spinUntil([&] { return _host->focusWidget() == control; }, std::chrono::seconds(5)));
    QApplication::setActiveWindow(_host.get());
    EXPECT_TRUE(control->hasFocus());
}

TEST_F(DashboardFocusTest, MessagesShowOverTheOpenDialog) {
    BillingDashboardScreen& screen = openActive();
    auto* dialog = new QDialog(&screen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(400, 300);
    dialog->setModal(true);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    showOverlayMessage(&screen, QStringLiteral("Enter item name and sale price."));
    QWidget* overlay = currentOverlayMessage();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->window(), dialog);
    showSnackBar(&screen, QStringLiteral("Saved"));
    auto* snack = dialog->findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->isVisible());
    // The dialog closes while both are up: they stay, on the window.
    dialog->close();
    spinEventLoop();
    ASSERT_NE(currentOverlayMessage(), nullptr);
    EXPECT_EQ(currentOverlayMessage()->window(), screen.window());
    EXPECT_EQ(currentOverlayMessage()->width(), screen.window()->width());
    snack = screen.window()->findChild<QLabel*>("snackBar");
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), "Saved");
    EXPECT_TRUE(snack->isVisible());
}

// The slot tiles are tap targets the keyboard reaches too, where the board
// sits in the reading order (a rebuilt board must not fall behind the whole
// window, nor its scroll area pass Tab on without entering it), on the
// compact page of a small counter PC and on the desktop page: Tab from the
// product field comes round to the tile (the transfer, the purchase, a
// table) and Enter selects its slot. The entry card keeps its own order.
TEST_F(DashboardFocusTest, TabReachesTheSlotTilesInPlaceAndEnterSelectsTheSlot) {
    seedSettings(R"({"billingBusinessPreset":"restaurant"})");
    openActive(1024);
    const struct {
        int width;
        std::int64_t slot;
    } cases[] = {{1024, 0}, {1024, 2}, {1366, 0}, {1366, -1}, {1366, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " wide, slot " << c.slot);
        _host->resize(c.width, 578);
        _navigator->resize(c.width, 578);
        spinEventLoop();
        auto* page = qobject_cast<BillingPage*>(_screen->currentPage());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->desktop(), c.width >= 1280);
        // Another slot first, which rebuilds the board as every add does.
        run(controller()._selectSlot(1));
        spinEventLoop();
        ASSERT_TRUE(spinUntil([&] { return productField() && productField()->hasFocus(); },
                              std::chrono::seconds(5)));
        if (!page->desktop()) {
            // The compact board sits right above the entry card.
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_NE(qobject_cast<SlotTileView*>(QApplication::focusWidget()), nullptr);
            productField()->setFocus(Qt::OtherFocusReason);
        }
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), page->desktop()
                                                   ? static_cast<QWidget*>(page->quantityField())
                                                   : static_cast<QWidget*>(page->rateField()));
        SlotTileView* tile = nullptr;
        bool onTheBoard = false;
        for (int presses = 0; presses < 120 && !tile; ++presses) {
            press(Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            auto* focusedTile = qobject_cast<SlotTileView*>(focused);
            onTheBoard = onTheBoard || focusedTile;
            // From the board's first tile on, Tab stays on the board.
            EXPECT_FALSE(onTheBoard && qobject_cast<CheckoutButton*>(focused))
                << "left the board at presses " << presses;
            if (focusedTile && focusedTile->slot() == c.slot) {
                tile = focusedTile;
            }
        }
        ASSERT_NE(tile, nullptr);
        press(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return controller().selectedSlot() == c.slot; },
                              std::chrono::seconds(5)));
    }
}

// The Billing page's Tab chain from the product field round the window:
// each stop by its name (a slot tile by its slot), until the keys come back
// to the field. A stop that shows nothing (a bare scroll area, a widget of
// no size) is named "empty".
std::vector<std::string> billingTabChain(QWidget& window, QLineEdit* field) {
    std::vector<std::string> stops;
    field->setFocus(Qt::OtherFocusReason);
    for (int presses = 0; presses < 200; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (!focused || focused == field || !window.isAncestorOf(focused)) {
            break;
        }
        std::string stop = focused->objectName().toStdString();
        if (auto* tile = qobject_cast<SlotTileView*>(focused)) {
            stop += " " + std::to_string(tile->slot());
        }
        if (!focused->isVisible() || focused->width() <= 1 || focused->height() <= 1 ||
            (qobject_cast<QAbstractScrollArea*>(focused) && !isInputField(focused))) {
            stop = "empty " + stop;
        }
        stops.push_back(stop);
    }
    return stops;
}

// A cashier learns the Tab presses from the product field to a control:
// the chain is one fixed order, the same on every opening of Billing Mode
// (taken as soon as the page takes the keys, and again once the opening's
// work is done), whatever part of the page was drawn anew, also in a busy
// store (open bills and a history); it reaches the bars' controls, meets
// the slots where their board sits and has no stop that shows nothing.
TEST_F(DashboardFocusTest, TheBillingPageTabChainIsTheSameOnEveryOpening) {
    installScrollAreaTabPassThrough();  // as the program does
    auto busy = BillingStoreSnapshot::empty();
    busy.drafts = {storedDraft(1, {billLine("Ghee", 2), billLine("Tea", 1)}),
                   storedDraft(3, {billLine("Milk", 1)}),
                   storedDraft(5, {billLine("Rice", 3), billLine("Salt", 1)})};
    std::vector<BillingBill> bills;
    for (int minute = 0; minute < 12; ++minute) {
        bills.push_back(test::bill("b-" + std::to_string(minute), {test::soldLine("Tea", 2)},
                                   Timestamp::local(2026, 3, 10, 10, minute)));
    }
    busy.bills = test::records<BillingBill>(bills);
    busy.products = test::records<BillingProduct>(
        {test::product("p-Tea", "Tea"), test::product("p-Toor", "Toor Dal")});
    const struct {
        const char* what;
        bool busy;
        std::vector<int> widths;
    } stores[] = {{"no records", false, {1366, 1024}},
                  {"open bills and a history", true, {1366, 1024}}};
    for (const auto& store : stores) {
        if (store.busy) {
            seed(busy);
        }
        for (const int width : store.widths) {
            SCOPED_TRACE(::testing::Message() << store.what << ", " << width << " wide");
            std::vector<std::vector<std::string>> chains;
            for (int opening = 0; opening < 2; ++opening) {
                _host.reset();
                open(width, {}, false);
                _host->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(_host.get()));
                // An open bill's lines are drawn once the store is read.
                ASSERT_TRUE(spinUntil(
                    [&] {
                        return productField() && productField()->hasFocus() &&
                               (!store.busy || controller().storeLoaded());
                    },
                    std::chrono::seconds(5)));
                // A part drawn anew for the store shows a turn later, before
                // any key typed after it.
                spinEventLoop();
                chains.push_back(billingTabChain(*_host, productField()));
                waitForHistory();
                spinEventLoop(200);
                chains.push_back(billingTabChain(*_host, productField()));
                // The window maximised and back: parts of the page drawn
                // anew for the other width keep their places.
                for (const int other : {1600, width}) {
                    _host->resize(other, 760);
                    _navigator->resize(other, 760);
                    spinEventLoop();
                }
                chains.push_back(billingTabChain(*_host, productField()));
                // The bill's discount switched to percent and back: the
                // checkout bar is drawn anew each time.
                for (int toggle = 0; toggle < 2; ++toggle) {
                    for (auto* button :
                         _screen->findChildren<QAbstractButton*>("discountTypeToggle")) {
                        if (button->isVisible() && !button->property("selected").toBool()) {
                            button->click();
                            spinEventLoop();
                            break;
                        }
                    }
                }
                chains.push_back(billingTabChain(*_host, productField()));
                if (width < 1280) {
                    // The slots along a reversed L and back: the compact
                    // board draws its strip anew.
                    for (const bool vertical : {true, false}) {
                        detach(controller()._openSlotSettings());
                        QDialog* settings = waitForDialog("slotSettingsDialog");
                        ASSERT_NE(settings, nullptr);
                        settings->findChild<QCheckBox*>("verticalSlotsSwitch")
                            ->setChecked(vertical);
                        settings->findChild<QPushButton*>("applyButton")->click();
                        ASSERT_TRUE(spinUntil(
                            [&] {
                                return controller().verticalSlots() == vertical &&
                                       !openDialog("slotSettingsDialog");
                            },
                            std::chrono::seconds(5)));
                        spinEventLoop();
                    }
                    // The window manager's part: the window active again.
                    QApplication::setActiveWindow(_host.get());
                    chains.push_back(billingTabChain(*_host, productField()));
                }
            }
            for (std::size_t i = 1; i < chains.size(); ++i) {
                EXPECT_EQ(chains[i], chains[0]) << "chain " << i;
            }
            const auto& chain = chains[0];
            for (const char* name : {"dashboardHelp", "billingAddButton"}) {
                EXPECT_NE(std::find(chain.begin(), chain.end(), name), chain.end()) << name;
            }
            if (store.busy && width < 1280) {
                // A name half typed: the suggestions show as chips.
                QTest::keyClicks(productField(), "T");
                ASSERT_TRUE(
                    spinUntil([&] { return findVisible(_screen, "suggestionChips") != nullptr; },
                              std::chrono::seconds(5)));
                chains.push_back(billingTabChain(*_host, productField()));
            }
            for (const auto& taken : chains) {
                for (const auto& stop : taken) {
                    EXPECT_NE(stop.rfind("empty", 0), 0u) << stop;
                }
            }
            // The slots are met where their board sits: above the entry
            // card on the compact page (the last stops before the product
            // field), after the bill on the wide one (before the bars).
            const auto slotTile = [](const std::string& stop) {
                return stop.find("lotTile ") != std::string::npos;
            };
            const auto bars = std::find(chain.begin(), chain.end(), "dashboardBack");
            if (width < 1280) {
                ASSERT_FALSE(chain.empty());
                EXPECT_TRUE(slotTile(chain.back()));
            } else {
                EXPECT_NE(std::find_if(chain.begin(), bars, slotTile), bars);
                EXPECT_EQ(std::find_if(bars, chain.end(), slotTile), chain.end());
            }
        }
    }
}

// On every page but Billing a closed dialog gives the keys back to the
// control that opened it, also when the page drew that control anew
// meanwhile (the Reports page redraws on a picked date); a report tab
// pressed keeps the keys on the tab row. Billing keeps its product field.
TEST_F(DashboardFocusTest, AfterADialogTheKeysGoBackToTheControlThatOpenedIt) {
    auto s = BillingStoreSnapshot::empty();
    s.bills = test::records<BillingBill>(
        {test::bill("b-1", {test::soldLine("Tea", 2)}, Timestamp::local(2026, 3, 10, 10, 0))});
    seed(std::move(s));
    openActive();
    const auto visibleNamed = [&](const char* name, int index = 0) -> QPushButton* {
        for (auto* button : _screen->findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (button->isVisible() && index-- == 0) {
                return button;
            }
        }
        return nullptr;
    };
    const struct {
        int section;
        const char* opener;
        const char* dialog;
        const char* answer;  // nothing: Escape
    } cases[] = {
        {7, "toDate", "datePickerDialog", "okButton"},
        {7, "toDate", "datePickerDialog", nullptr},
        {1, "billsDateRangeButton", "historyRangePicker", nullptr},
        {1, "billsDateRangeButton", "historyRangePicker", "confirmButton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.opener << " " << (c.answer ? c.answer : "Escape"));
        press(static_cast<Qt::Key>(Qt::Key_1 + c.section), Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == c.section; },
                              std::chrono::seconds(5)));
        spinEventLoop();
        QPushButton* opener = visibleNamed(c.opener);
        ASSERT_NE(opener, nullptr);
        opener->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        QDialog* dialog = waitForDialog(QString::fromLatin1(c.dialog));
        ASSERT_NE(dialog, nullptr);
        if (c.answer) {
            dialog->findChild<QPushButton*>(QString::fromLatin1(c.answer))->click();
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        EXPECT_TRUE(focusedIs(c.opener));
        QApplication::setActiveWindow(_host.get());
    }

    // A focus tab: the page is drawn anew for the tab, the keys stay on it.
    press(Qt::Key_8, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 7; },
                          std::chrono::seconds(5)));
    spinEventLoop();
    QPushButton* tab = visibleNamed("reportFocusButton", 1);
    ASSERT_NE(tab, nullptr);
    const QString label = tab->text();
    const QPointer<QPushButton> pressed(tab);
    tab->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tab, Qt::Key_Space);
    ASSERT_TRUE(spinUntil(
        [&] {
            auto* focused = qobject_cast<QPushButton*>(_host->focusWidget());
            return focused && focused != pressed && focused->property("selected").toBool();
        },
        std::chrono::seconds(5)));
    auto* focused = qobject_cast<QPushButton*>(_host->focusWidget());
    EXPECT_EQ(focused->objectName(), QStringLiteral("reportFocusButton"));
    EXPECT_EQ(focused->text(), label);
    EXPECT_TRUE(focused->isVisible());

    // Billing: the product field, ready for the next scan.
    press(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return productField() && productField()->hasFocus(); },
                          std::chrono::seconds(5)));
    auto* page = qobject_cast<BillingPage*>(_screen->currentPage());
    page->rateField()->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_D, Qt::ControlModifier);
    QDialog* picker = waitForDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_TRUE(
        spinUntil([&] { return _host->focusWidget() == productField(); }, std::chrono::seconds(5)));
}

// Help reached by Tab on the app bar and closed again (Escape or its close
// button), on the Billing page and on another: the keys are back on "?",
// and Shift+Tab goes on along the bar, not into the page.
TEST_F(DashboardFocusTest, AfterHelpTheKeysAreBackOnTheHelpButton) {
    openActive(1366);
    const struct {
        int section;
        bool escape;
    } cases[] = {{0, true}, {0, false}, {3, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "section " << c.section << (c.escape ? " Escape" : " close"));
        press(static_cast<Qt::Key>(Qt::Key_1 + c.section), Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == c.section; },
                              std::chrono::seconds(5)));
        spinEventLoop();
        auto* help = findVisible<QToolButton>(_screen, "dashboardHelp");
        ASSERT_NE(help, nullptr);
        help->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        QDialog* dialog = waitForDialog("offlineHelpDialog");
        ASSERT_NE(dialog, nullptr);
        if (c.escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->findChild<QToolButton*>("helpClose")->click();
        }
        spinEventLoop();
        QApplication::setActiveWindow(_host.get());
        ASSERT_TRUE(focusedIs("dashboardHelp"));
        spinEventLoop();
        EXPECT_EQ(_host->focusWidget(), help) << "the keys stay on \"?\"";
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QWidget* before = _host->focusWidget();
        ASSERT_NE(before, nullptr);
        EXPECT_FALSE(_screen->currentPage()->isAncestorOf(before))
            << "Shift+Tab went into the page: " << before->objectName().toStdString();
    }
}

// A dialog whose commit hides or replaces the control that opened it: the
// keys go to the nearest control that stays. The last product a search
// leaves, deleted from its row, gives them to the search field; "Start"
// pressed for a shift gives them to the "Close" that takes its place.
TEST_F(DashboardFocusTest, AfterACommitThatHidesItsOpenerTheKeysGoToTheNearestControl) {
    auto s = BillingStoreSnapshot::empty();
    s.products = test::records<BillingProduct>(
        {test::product("p-1", "Basmati Rice"), test::product("p-2", "Zqxw Soap")});
    seed(std::move(s));
    openActive();

    press(Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(focusedIs("productSearch"));
    QTest::keyClicks(QApplication::focusWidget(), "Zqxw");
    auto* list = findVisible<QListView>(_screen, QStringLiteral("productList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount() == 1; }, std::chrono::seconds(5)));
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    press(Qt::Key_Delete);
    QDialog* confirm = waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    ASSERT_TRUE(spinUntil([&] { return controller().storeSnapshot().products.size() == 1; },
                          std::chrono::seconds(5)));
    EXPECT_TRUE(focusedIs("productSearch"));
    QApplication::setActiveWindow(_host.get());

    press(Qt::Key_8, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 7; },
                          std::chrono::seconds(5)));
    spinEventLoop();
    QPushButton* staff = nullptr;
    for (auto* tab : _screen->findChildren<QPushButton*>(QStringLiteral("reportFocusButton"))) {
        if (tab->isVisible() && tab->text().contains(QStringLiteral("Staff"))) {
            staff = tab;
        }
    }
    ASSERT_NE(staff, nullptr);
    staff->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Space);
    QPushButton* start = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (start = findVisible<QPushButton>(_screen, QStringLiteral("startShift"))); },
        std::chrono::seconds(5)));
    start->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Space);
    QDialog* dialog = waitForDialog(QStringLiteral("startShiftDialog"));
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(), "Ravi");
    dialog->findChild<QPushButton*>(QStringLiteral("startShift"))->click();
    EXPECT_TRUE(focusedIs("closeShift"))
        << (_host->focusWidget() ? _host->focusWidget()->objectName().toStdString() : "none") << " "
        << (findVisible<QPushButton>(_screen, QStringLiteral("closeShift")) != nullptr);
}

// A PIN asked between a form and its commit (the gate asks in the commit):
// once it is answered, the keys go where they would have gone without it,
// to the control that opened the form or the nearest one that stays, with
// its ring, and Tab goes on inside the page. With Admin Control on and off,
// for every commit of the page a gate can interrupt.
class DashboardGatedCommitFocusTest : public DashboardFocusTest,
                                      public ::testing::WithParamInterface<bool> {
protected:
    bool adminOn() const { return GetParam(); }

    // Types the PIN into its prompt, when Admin Control asks for one.
    void answerPin() {
        if (!adminOn()) {
            EXPECT_EQ(openDialog("adminPinDialog"), nullptr);
            return;
        }
        auto* prompt = waitForDialog<AdminPinDialog>("adminPinDialog", 5000);
        ASSERT_NE(prompt, nullptr);
        QLineEdit* pin = prompt->pinField()->edit();
        ASSERT_TRUE(spinUntil([&] { return pin->hasFocus(); }, std::chrono::seconds(5)));
        // The digits as the field holds them; the keys are the counter's
        // matter (all four at one instant read as a scan).
        pin->setText(QStringLiteral("4321"));
        QTest::keyClick(pin, Qt::Key_Return);
        const QPointer<QDialog> asking(prompt);
        ASSERT_TRUE(
            spinUntil([&] { return !asking || !asking->isVisible(); }, std::chrono::seconds(5)));
    }

    // The keys are on a shown control of the page, which draws its ring,
    // and Tab (and Shift+Tab back) stays on the page.
    void expectKeysOnThePage(const char* name) {
        EXPECT_TRUE(focusedIs(name))
            << (_host->focusWidget() ? _host->focusWidget()->objectName().toStdString()
                                     : std::string("none"));
        // Offscreen, a closed dialog leaves its window inactive.
        QApplication::setActiveWindow(_host.get());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->objectName(), QString::fromLatin1(name));
        QWidget* page = _screen->currentPage();
        press(Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        EXPECT_TRUE(next && page->isAncestorOf(next) && next->isVisible())
            << (next ? next->objectName().toStdString() : std::string("none"));
        press(Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }

    QPushButton* visibleButton(const char* name) {
        QPushButton* found = nullptr;
        spinUntil(
            [&] {
                return (found = findVisible<QPushButton>(_screen, QString::fromLatin1(name))) !=
                       nullptr;
            },
            std::chrono::seconds(5));
        return found;
    }

    void chooseReportsTab(const char* title) {
        if (controller().selectedSectionIndex() != 7) {
            press(Qt::Key_8, Qt::ControlModifier);
            // Staff may not open the reports: the owner's PIN opens them.
            answerPin();
            ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 7; },
                                  std::chrono::seconds(5)));
            spinEventLoop();
            QApplication::setActiveWindow(_host.get());
        }
        QPushButton* tab = nullptr;
        for (auto* each :
             _screen->findChildren<QPushButton*>(QStringLiteral("reportFocusButton"))) {
            if (each->isVisible() && each->text().contains(QString::fromLatin1(title))) {
                tab = each;
            }
        }
        ASSERT_NE(tab, nullptr);
        tab->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Space);
        spinEventLoop();
    }

    // Presses `opener` by keys and waits for the dialog it opens.
    QDialog* openFrom(const char* opener, const char* dialog) {
        QPushButton* button = visibleButton(opener);
        if (!button) {
            ADD_FAILURE() << "no " << opener;
            return nullptr;
        }
        QApplication::setActiveWindow(_host.get());
        button->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Space);
        return waitForDialog(QString::fromLatin1(dialog), 5000);
    }
};

TEST_P(DashboardGatedCommitFocusTest, TheKeysComeBackToThePageAfterThePin) {
    seedSettings(adminOn() ? R"({"billingAdminEnabled":true,"billingAdminPin":"4321"})" : "{}");
    auto s = BillingStoreSnapshot::empty();
    BillingExpense rent;
    rent.id = "e-1";
    rent.title = "Rent";
    rent.category = "Rent";
    rent.amount = 500;
    rent.date = Timestamp::local(2026, 3, 10, 9, 0);
    s.expenses = test::records<BillingExpense>({rent});
    seed(std::move(s));
    openActive();
    ASSERT_EQ(controller().adminEnabled(), adminOn());

    // Staff: Start, the form, the PIN: the keys on the "Close" that took
    // the place of "Start"; and back again.
    chooseReportsTab("Staff");
    QDialog* form = openFrom("startShift", "startShiftDialog");
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(form->findChild<QLineEdit*>(), "Ravi");
    form->findChild<QPushButton*>(QStringLiteral("startShift"))->click();
    answerPin();
    expectKeysOnThePage("closeShift");
    ASSERT_TRUE(spinUntil([&] { return controller().storeSnapshot().staffShifts.size() == 1; },
                          std::chrono::seconds(5)));
    form = openFrom("closeShift", "closeShiftDialog");
    ASSERT_NE(form, nullptr);
    form->findChild<QPushButton*>(QStringLiteral("closeShift"))->click();
    answerPin();
    expectKeysOnThePage("startShift");
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto& shifts = controller().storeSnapshot().staffShifts;
            return shifts.size() == 1 && shifts.front()->closedAt.has_value();
        },
        std::chrono::seconds(5)));

    // Accounts: an expense added, edited and deleted (a question, then the
    // PIN): the keys on the button that opened the form, or, where its
    // expense went, on the nearest control.
    chooseReportsTab("Accounts");
    form = openFrom("addExpense", "expenseDialog");
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>(QStringLiteral("expenseName"))->setText(QStringLiteral("Tea"));
    form->findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("40"));
    form->findChild<QPushButton*>(QStringLiteral("saveExpense"))->click();
    answerPin();
    expectKeysOnThePage("addExpense");
    ASSERT_TRUE(spinUntil([&] { return controller().storeSnapshot().expenses.size() == 2; },
                          std::chrono::seconds(5)));
    form = openFrom("editExpense", "expenseDialog");
    ASSERT_NE(form, nullptr);
    form->findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("45"));
    form->findChild<QPushButton*>(QStringLiteral("saveExpense"))->click();
    answerPin();
    expectKeysOnThePage("editExpense");
    ASSERT_TRUE(spinUntil(
        [&] {
            const auto& expenses = controller().storeSnapshot().expenses;
            return std::any_of(expenses.begin(), expenses.end(),
                               [](const auto& e) { return e->amount == 45; });
        },
        std::chrono::seconds(5)));
    const std::size_t before = controller().storeSnapshot().expenses.size();
    QDialog* question = openFrom("deleteExpense", "confirmDialog");
    ASSERT_NE(question, nullptr);
    // Offscreen, a window destroyed while it is the active one leaves the
    // application inactive for a moment (which clears the unlocks, and so
    // refuses the PIN asked meanwhile); a window manager hands the keys back
    // at once. The question is only hidden here, and goes after the PIN.
    question->setAttribute(Qt::WA_DeleteOnClose, false);
    const std::unique_ptr<QDialog> answered(question);
    question->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    answerPin();
    ASSERT_TRUE(
        spinUntil([&] { return controller().storeSnapshot().expenses.size() == before - 1; },
                  std::chrono::seconds(5)));
    expectKeysOnThePage(before - 1 > 0 ? "deleteExpense" : "addExpense");
}

INSTANTIATE_TEST_SUITE_P(AdminControl, DashboardGatedCommitFocusTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("On") : std::string("Off");
                         });

// The party lists pushed over Billing Mode answer Escape as their back
// arrow does, and the section keys as the shell does: the list goes and
// the section changes, wherever the focus is on the list.
TEST_F(DashboardFocusTest, EscapeAndTheSectionKeysLeaveThePartyLists) {
    auto s = BillingStoreSnapshot::empty();
    BillingParty bina;
    bina.id = "b-1";
    bina.name = "Bina";
    bina.type = "borrower";
    BillingParty mart = bina;
    mart.id = "s-1";
    mart.name = "Mart";
    mart.type = "supplier";
    s.parties = {std::make_shared<const BillingParty>(bina),
                 std::make_shared<const BillingParty>(mart)};
    seed(std::move(s));
    openActive();
    const struct {
        const char* card;
        bool onTheRows;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int section;
    } cases[] = {
        {"borrowersCard", false, Qt::Key_Escape, Qt::NoModifier, 2},
        {"suppliersCard", true, Qt::Key_Escape, Qt::NoModifier, 2},
        {"borrowersCard", true, Qt::Key_5, Qt::ControlModifier, 4},
        {"suppliersCard", false, Qt::Key_1, Qt::AltModifier, 0},
        {"borrowersCard", false, Qt::Key_3, Qt::ControlModifier, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.card << " key " << c.key);
        press(Qt::Key_3, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return controller().selectedSectionIndex() == 2; },
                              std::chrono::seconds(5)));
        spinEventLoop();
        auto* card = findVisible<QPushButton>(_screen, QString::fromLatin1(c.card));
        ASSERT_NE(card, nullptr);
        card->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Space);
        ASSERT_TRUE(spinUntil([&] { return _navigator->depth() == 3; }, std::chrono::seconds(5)));
        auto* list = qobject_cast<PartyListScreen*>(_navigator->top());
        ASSERT_NE(list, nullptr);
        spinEventLoop();
        if (c.onTheRows) {
            list->list()->setFocus(Qt::OtherFocusReason);
        }
        ASSERT_TRUE(QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()));
        press(c.key, c.modifiers);
        EXPECT_TRUE(spinUntil(
            [&] {
                return _navigator->top() == _screen &&
                       controller().selectedSectionIndex() == c.section;
            },
            std::chrono::seconds(5)));
        spinEventLoop();
        EXPECT_TRUE(focusInScreen());
        if (c.key == Qt::Key_Escape) {
            // Back on the Parties page, the keys are on the card that opened
            // the list.
            EXPECT_TRUE(spinUntil(
                [&] {
                    QWidget* focused = QApplication::focusWidget();
                    return focused && focused->objectName() == QLatin1String(c.card) &&
                           focused->isVisible();
                },
                std::chrono::seconds(5)));
        }
    }
}

}  // namespace
}  // namespace lumbrisk::testing
