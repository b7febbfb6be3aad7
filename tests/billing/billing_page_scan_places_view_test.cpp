// A scan goes where a person's typing would go, unless that place is a
// button: one table says, per kind of widget, whether a run typed there at
// scanner speed stays there or is the next entry of the bill. Checked on the
// real page, with each kind of widget in a dialog over it, and with the
// dialogs of the counter that answer a code.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>

#include "async/detach.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/page/views/loose_source_picker_dialog.h"
#include "billing/page/views/product_grid_sheet.h"
#include "billing/views/slot_boards.h"
#include "billing_page_keys_support.h"
#include "startup/views/guide_overlay.h"
#include "support/shown_layers.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk::testing {
namespace {

class ScanPlacesTest : public BillingPageKeysTest {
protected:
    // Into a widget, or to a window as the window system sends keys.
    template <typename Target>
    void scanInto(Target* target, const std::string& code) {
        pause();
        for (const char digit : code) {
            QTest::keyClick(target, digit);
        }
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void backToWindow() {
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
    }
    std::string snack() {
        const auto* label = _host->findChild<QLabel*>("snackBar");
        return label ? label->text().toStdString() : std::string();
    }
};

// One dialog over the page with one widget of each kind; the scan is typed
// into the named one.
struct PlaceCase {
    const char* name;
    const char* widget;
    bool stays;
    // What the widget shows after the scan.
    std::function<void(QDialog&)> check;
};

TEST_F(ScanPlacesTest, ARunStaysInTextFieldsAndIsTheNextEntryElsewhere) {
    const auto text = [](const char* name, const char* want) {
        return [name, want](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(name);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text().toStdString(), want);
        };
    };
    const PlaceCase cases[] = {
        {"a PIN field", "pin", true, text("pin", "8900000000002")},
        {"a code field", "code", true, text("code", "8900000000002")},
        // A product's code is the bill's, and the name keeps what it held.
        {"a name field", "name", false, text("name", "")},
        // The amount keeps what it held, selected as it was offered.
        {"an amount field holding 0 selected", "amount", false,
         [](QDialog& dialog) {
             auto* edit = dialog.findChild<QLineEdit*>("amount");
             EXPECT_EQ(edit->text(), "0");
             EXPECT_EQ(edit->selectedText(), "0") << "the cashier's 200 replaces it";
         }},
        {"a spin box", "spin", false,
         [](QDialog& dialog) { EXPECT_EQ(dialog.findChild<QSpinBox*>("spin")->value(), 3); }},
        {"a drop-down", "drop", false,
         [](QDialog& dialog) {
             EXPECT_EQ(dialog.findChild<QComboBox*>("drop")->currentIndex(), 0);
         }},
        {"a check box", "tick", false,
         [](QDialog& dialog) { EXPECT_FALSE(dialog.findChild<QCheckBox*>("tick")->isChecked()); }},
        {"a button", "ok", false, [](QDialog& dialog) { EXPECT_TRUE(dialog.isVisible()); }},
        {"a list", "list", false,
         [](QDialog& dialog) {
             EXPECT_EQ(dialog.findChild<QListWidget*>("list")->currentRow(), 0);
         }},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        auto* dialog = new QDialog(&page);
        dialog->setObjectName("placesDialog");
        auto* column = new QVBoxLayout(dialog);
        auto* pin = new QLineEdit;
        pin->setObjectName("pin");
        pin->setEchoMode(QLineEdit::Password);
        auto* code = new QLineEdit;
        code->setObjectName("code");
        code->setProperty(kTakesScans, true);
        auto* name = new QLineEdit;
        name->setObjectName("name");
        auto* amount = new QLineEdit("0");
        amount->setObjectName("amount");
        markAmountField(amount);
        auto* spin = new QSpinBox;
        spin->setObjectName("spin");
        spin->setValue(3);
        auto* drop = new QComboBox;
        drop->setObjectName("drop");
        drop->addItems({"Cash", "UPI", "8Card"});
        auto* tick = new QCheckBox("Checked");
        tick->setObjectName("tick");
        auto* list = new QListWidget;
        list->setObjectName("list");
        list->addItems({"Alpha", "8Beta", "Gamma"});
        list->setCurrentRow(0);
        auto* ok = new QPushButton("OK");
        ok->setObjectName("ok");
        bool pressed = false;
        QObject::connect(ok, &QPushButton::clicked, [&] { pressed = true; });
        for (QWidget* w :
             std::initializer_list<QWidget*>{pin, code, name, amount, spin, drop, tick, list, ok}) {
            column->addWidget(w);
        }
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* target = dialog->findChild<QWidget*>(c.widget);
        QApplication::setActiveWindow(dialog);
        target->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), target);
        if (c.widget == std::string("amount")) {
            amount->selectAll();
        }
        scanInto(QApplication::focusWidget(), kBread);
        // Its Enter is the field's own where the run stays (a PIN's Enter
        // unlocks); elsewhere it presses nothing.
        EXPECT_EQ(pressed, c.stays);
        c.check(*dialog);
        dialog->reject();
        backToWindow();
        settle(page);
        EXPECT_EQ(linesOf(1), c.stays ? (Lines{{"Tea", 1}}) : (Lines{{"Tea", 1}, {"Bread", 1}}));
        delete dialog;
        _host.reset();
        spinEventLoop();
    }
}

// A held key is a person's: its Enter stays the field's own. A "repeat"
// within a millisecond of the key before is a scanner's next key.
TEST_F(ScanPlacesTest, ARunWithAHeldKeyIsAPersons) {
    BillingPage& page = openPage();
    auto* dialog = new QDialog(&page);
    auto* column = new QVBoxLayout(dialog);
    auto* amount = new QLineEdit;
    markAmountField(amount);
    column->addWidget(amount);
    bool entered = false;
    QObject::connect(amount, &QLineEdit::returnPressed, [&] { entered = true; });
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QApplication::setActiveWindow(dialog);
    amount->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), amount);
    pause();
    QTest::keyClick(amount, '1');
    for (int i = 0; i < 4; ++i) {
        // A held key repeats first after the keyboard's delay, then at its
        // rate.
        _keyClockMs += i == 0 ? 0 : (i == 1 ? 2 * kFirstRepeatDelayMs : 30);
        QKeyEvent held(QEvent::KeyPress, Qt::Key_0, Qt::NoModifier, "0", i > 0);
        QCoreApplication::sendEvent(amount, &held);
    }
    QTest::keyClick(amount, Qt::Key_Return);
    spinEventLoop();
    EXPECT_EQ(amount->text(), "10000");
    EXPECT_TRUE(entered);
    settle(page);
    EXPECT_TRUE(linesOf(1).empty());
    // The window system reads the same digit typed twice by a scanner in
    // one millisecond as a repeat: still a scan.
    entered = false;
    amount->clear();
    pause();
    for (std::size_t i = 0; i < kMilk.size(); ++i) {
        const bool again = i > 0 && kMilk[i] == kMilk[i - 1];
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (kMilk[i] - '0'), Qt::NoModifier,
                      QString(QChar(kMilk[i])), again);
        QCoreApplication::sendEvent(amount, &key);
    }
    QTest::keyClick(amount, Qt::Key_Return);
    spinEventLoop();
    settle(page);
    EXPECT_FALSE(entered);
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}}));
    dialog->reject();
    backToWindow();
    delete dialog;
}

// A drop-down's open list closes and keeps its value; the scan is an entry.
TEST_F(ScanPlacesTest, AnOpenListClosesAndTheScanIsAnEntry) {
    BillingPage& page = openPage();
    run(page.controller().handleSlotTap(-1));
    spinEventLoop();
    auto* supplier = findVisible<QComboBox>(&page, "purchaseSupplier");
    ASSERT_NE(supplier, nullptr);
    const int before = supplier->currentIndex();
    supplier->setFocus();
    supplier->showPopup();
    ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; },
                          std::chrono::seconds(5)));
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* view = popup->focusWidget() ? popup->focusWidget() : popup;
    scanInto(view, kBread);
    backToWindow();
    settle(page);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closed";
    EXPECT_EQ(supplier->currentIndex(), before) << "and kept its value";
    EXPECT_EQ(linesOf(-1), (Lines{{"Bread", 1}}));
}

// In the quantity field of a product already named, a scan is an entry of
// its own from 1: the named product and its typed quantity stay.
TEST_F(ScanPlacesTest, AScanInTheQuantityOfANamedProductIsItsOwnEntry) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    for (const char key : std::string("Milk")) {
        pause();
        QTest::keyClick(QApplication::focusWidget(), key);
    }
    pause();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    spinEventLoop();
    ASSERT_TRUE(page.quantityField()->hasFocus());
    pause();
    QTest::keyClick(page.quantityField(), '5');
    scanInto(page.quantityField(), kBread);
    settle(page);
    EXPECT_EQ(linesOf(1), (Lines{{"Bread", 1}}));
    EXPECT_EQ(page.productField()->text(), "Milk");
    EXPECT_EQ(page.quantityField()->text(), "5");
}

// The coach mark never takes a scan.
TEST_F(ScanPlacesTest, TheCoachMarkLetsAScanThrough) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    auto showing = GuideOverlay::show(&page, {{"billingPage", "Help", "Help is here."}});
    detach(std::move(showing));
    spinEventLoop();
    auto* overlay = _host->findChild<GuideOverlay*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    scanInto(QApplication::focusWidget(), kBread);
    settle(page);
    EXPECT_EQ(linesOf(1), (Lines{{"Bread", 1}}));
    EXPECT_TRUE(overlay->isVisible()) << "the mark stays until it is answered";
}

// The loose-source picker keeps a pack's code (it picks that pack); another
// product's code is the next entry.
TEST_F(ScanPlacesTest, ThePackPickerAnswersItsPacksCodes) {
    BillingPage& page = openPage();
    BillingProduct loose = *stockProduct("l1", "Loose Rice", 60, "", 0);
    loose.stockMode = "loose";
    BillingProduct bag = *stockProduct("b1", "Rice Bag", 1200, "8900000000025", 10);
    BillingProduct sack = *stockProduct("b2", "Rice Sack", 2400, "8900000000050", 10);
    const std::vector<BillingProductRef> sources{std::make_shared<const BillingProduct>(sack),
                                                 std::make_shared<const BillingProduct>(bag)};
    std::optional<std::optional<BillingProductRef>> chosen;
    auto picking = [&]() -> QCoro::Task<void> {
        auto asking =
            pickLooseSourcePack(&page, std::make_shared<const BillingProduct>(loose), sources);
        chosen = co_await asking;
    };
    detach(picking());
    auto* picker = waitForDialog<LooseSourcePickerDialog>("looseSourcePickerDialog");
    ASSERT_NE(picker, nullptr);
    picker->searchField()->setFocus();
    scanInto(picker->searchField(), kBread);
    EXPECT_FALSE(chosen.has_value()) << "another product's code answers nothing";
    EXPECT_EQ(picker->searchField()->text(), "");
    scanInto(picker->searchField(), "8900000000025");
    ASSERT_TRUE(spinUntil([&] { return chosen.has_value(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ((**chosen)->name, "Rice Bag");
    backToWindow();
    settle(page);
    EXPECT_EQ(linesOf(1), (Lines{{"Bread", 1}})) << "the other code landed as its own entry";
}

// A code scanned into the product grid's search shows its tile there.
TEST_F(ScanPlacesTest, TheGridSearchKeepsACode) {
    BillingPage& page = openPage();
    page.openProductGrid();
    auto* search = static_cast<QLineEdit*>(nullptr);
    ASSERT_TRUE(spinUntil(
        [&] {
            for (QWidget* top : lumbrisk::testing::shownLayers()) {
                if (auto* s = top->findChild<QLineEdit*>("productGridSearch");
                    s && s->isVisible()) {
                    search = s;
                }
            }
            return search != nullptr;
        },
        std::chrono::seconds(5)));
    search->setFocus();
    scanInto(search, kBread);
    EXPECT_EQ(search->text().toStdString(), kBread);
    EXPECT_TRUE(search->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(linesOf(1).empty());
}

// On another section a scan over "Close billing mode?" lands on the
// selected bill, and a message names it there.
TEST_F(ScanPlacesTest, ALineAddedToABillNotOnScreenIsNamed) {
    BillingPage& page = openPage();
    page.productField()->setFocus();
    pause();
    QTest::keyClick(page.productField(), Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    _screen->findChild<QAbstractButton*>("dashboardBack")->click();
    auto* question = waitForDialog<QDialog>("confirmDialog");
    ASSERT_NE(question, nullptr);
    QWidget* focused = question->focusWidget() ? question->focusWidget() : question;
    scanInto(focused, kBread);
    ASSERT_TRUE(spinUntil([&] { return !linesOf(1).empty() && !snack().empty(); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(linesOf(1), (Lines{{"Bread", 1}}));
    EXPECT_NE(snack().find("Bread added to"), std::string::npos) << snack();
    ASSERT_NE(openDialog<QDialog>("confirmDialog"), nullptr) << "the scan answered nothing";
    openDialog<QDialog>("confirmDialog")->reject();
    spinEventLoop();
}

// A tap on a control of the bars that takes no keys (the back arrow, the
// Tools button), and what it opened closing again, leave the keys in the
// Bills search: a scan after it is kept there as before. A scan over what
// it opened is an entry.
TEST_F(ScanPlacesTest, WhatATapOnTheBarsOpenedGivesTheKeysBackAsItCloses) {
    openPage({}, [](BillingStoreSnapshot& snapshot) {
        snapshot.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 10, 9, 0, 0))};
    });
    pause();
    QTest::keyClick(_host->windowHandle(), Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    auto* search = findVisible<QLineEdit>(_screen, "billsSearchField");
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->hasFocus());
    const auto over = [] {
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown) {
            shown = openDialog<QDialog>("confirmDialog");
        }
        return shown && shown->focusWidget() ? shown->focusWidget() : shown;
    };
    const struct {
        const char* opener;
        bool scanOver;
    } cases[] = {
        {"dashboardBack", false},
        {"dashboardBack", true},
        {"desktopToolsButton", false},
        {"desktopToolsButton", true},
    };
    std::int64_t entries = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + (c.scanOver ? ", a scan over it" : ""));
        auto* opener = findVisible<QAbstractButton>(_screen, c.opener);
        ASSERT_NE(opener, nullptr);
        QTest::mouseClick(_host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          opener->mapTo(_host.get(), opener->rect().center()));
        ASSERT_TRUE(spinUntil([&] { return over() != nullptr; }, std::chrono::seconds(5)));
        if (c.scanOver) {
            scanInto(over(), kMilk);
            ++entries;
            ASSERT_TRUE(
                spinUntil([&] { return linesOf(1).size() == 1 && linesOf(1)[0].second == entries; },
                          std::chrono::seconds(10)));
        }
        if (QWidget* still = over()) {
            pause();
            QTest::keyClick(still, Qt::Key_Escape);
        }
        backToWindow();
        ASSERT_EQ(over(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), search);
        search->clear();
        scanInto(_host->windowHandle(), kBread);
        EXPECT_EQ(search->text().toStdString(), kBread);
    }
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 2}}));
}

// Bills without a saved bill has no field: the keys rest on its first
// button. A scan there is the counter's next entry, named, and presses
// nothing.
TEST_F(ScanPlacesTest, AScanOnAButtonOfAnotherSectionIsAnEntry) {
    openPage();
    pause();
    QTest::keyClick(_host->windowHandle(), Qt::Key_2, Qt::ControlModifier);
    spinEventLoop();
    ASSERT_EQ(controller().selectedSectionIndex(), 1);
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr);
    int pressed = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
    scanInto(_host->windowHandle(), kMilk);
    ASSERT_TRUE(spinUntil([&] { return !linesOf(1).empty() && !snack().empty(); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}}));
    EXPECT_NE(snack().find("Milk added to"), std::string::npos) << snack();
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr);
}

// A scan typed as a help topic opens under the focus is one entry, whole.
TEST_F(ScanPlacesTest, AScanTypedAsAHelpTopicOpensIsOneEntry) {
    openPage();
    auto* help = _host->findChild<QToolButton*>("dashboardHelp");
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
            return (dialog = _host->findChild<QDialog*>("offlineHelpDialog")) &&
                   dialog->isVisible();
        },
        std::chrono::seconds(10)));
    auto* header = dialog->findChild<QPushButton*>("helpTileHeader");
    ASSERT_NE(header, nullptr);
    header->setFocus();
    spinEventLoop();
    pause();
    QTest::keyClick(_host->windowHandle(), Qt::Key_Space);
    scanInto(_host->windowHandle(), kMilk);
    QTest::keyClick(_host->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return !linesOf(1).empty() || !snack().empty(); },
                          std::chrono::seconds(10)));
    EXPECT_EQ(linesOf(1), (Lines{{"Milk", 1}}));
    EXPECT_EQ(snack().find("No exact"), std::string::npos) << snack();
}

// A PIN typed fast and submitted by its button leaves nothing of itself on
// the road: a secret field's run holds no character, no key and no value.
TEST_F(ScanPlacesTest, AFastPinLeavesNothingOnTheRoad) {
    BillingPage& page = openPage();
    auto* dialog = new QDialog(&page);
    auto* column = new QVBoxLayout(dialog);
    auto* pin = new QLineEdit;
    pin->setEchoMode(QLineEdit::Password);
    auto* unlock = new QPushButton("Unlock");
    unlock->setAutoDefault(false);
    column->addWidget(pin);
    column->addWidget(unlock);
    bool unlocked = false;
    QObject::connect(unlock, &QPushButton::clicked, [&] { unlocked = pin->text() == "4821"; });
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QApplication::setActiveWindow(dialog);
    pin->setFocus();
    pause();
    for (const char digit : std::string("4821")) {
        _keyClockMs += 2;
        QTest::keyClick(pin, digit);
    }
    const auto kept = [](const std::shared_ptr<const KeyRun>& run) {
        return run && (!run->text().isEmpty() || !run->keys().empty() || !run->stops().empty());
    };
    const std::shared_ptr<const KeyRun> typing = KeyRoad::runNow();
    ASSERT_NE(typing, nullptr);
    EXPECT_TRUE(typing->secret());
    EXPECT_FALSE(kept(typing));
    QTest::mouseClick(unlock, Qt::LeftButton);
    spinEventLoop();
    EXPECT_TRUE(unlocked);
    EXPECT_FALSE(kept(KeyRoad::runNow()));
    // Nor does what the road keeps to know the last key again: it cannot
    // tell which digit that was.
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QKeyEvent probe(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier,
                              QString(QChar(digit)));
        EXPECT_TRUE(KeyRoad::lastKeyIsForTesting(probe)) << digit;
    }
    // The same digits typed into a plain field are a run the road holds.
    auto* plain = new QLineEdit;
    column->addWidget(plain);
    plain->setFocus();
    pause();
    for (const char digit : std::string("4821")) {
        _keyClockMs += 2;
        QTest::keyClick(plain, digit);
    }
    ASSERT_NE(KeyRoad::runNow(), nullptr);
    EXPECT_EQ(KeyRoad::runNow()->text(), "4821");
    dialog->reject();
    backToWindow();
    delete dialog;
}

// What a person typed into the product field is theirs when the field
// takes the keys back: it is not selected, so the next scan lands on the
// bill and leaves their text as it was.
TEST_F(ScanPlacesTest, APersonsTextInTheProductFieldOutlivesTheKeysGoingAndComingBack) {
    const auto tapOn = [this](QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(_host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(_host.get(), widget->rect().center()));
        spinEventLoop();
    };
    const auto shownSheet = [] {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (auto* s = top->findChild<QLineEdit*>("productGridSearch"); s && s->isVisible()) {
                return s;
            }
        }
        return static_cast<QLineEdit*>(nullptr);
    };
    const struct {
        const char* name;
        std::function<void(BillingPage&)> away;
    } cases[] = {
        {"a tap on the selected slot's tile",
         [&](BillingPage& page) {
             for (SlotTileView* tile : page.findChildren<SlotTileView*>()) {
                 if (tile->isVisible() && tile->slot() == 1) {
                     tapOn(tile);
                     return;
                 }
             }
             FAIL() << "no tile for slot 1";
         }},
        {"the product grid opened and closed",
         [&](BillingPage& page) {
             tapOn(findVisible<QWidget>(&page, "productGridButton"));
             ASSERT_TRUE(
                 spinUntil([&] { return shownSheet() != nullptr; }, std::chrono::seconds(5)));
             pause();
             QTest::keyClick(shownSheet(), Qt::Key_Escape);
             ASSERT_TRUE(
                 spinUntil([&] { return shownSheet() == nullptr; }, std::chrono::seconds(5)));
             backToWindow();
         }},
        {"the admin PIN prompt cancelled",
         [&](BillingPage&) {
             pause();
             QTest::keyClick(_host->windowHandle(), Qt::Key_6, Qt::ControlModifier);
             auto* prompt = waitForDialog<QDialog>("adminPinDialog");
             ASSERT_NE(prompt, nullptr);
             pause();
             QTest::keyClick(prompt->focusWidget() ? prompt->focusWidget() : prompt,
                             Qt::Key_Escape);
             ASSERT_TRUE(spinUntil([] { return !openDialog<QDialog>("adminPinDialog"); },
                                   std::chrono::seconds(5)));
             backToWindow();
         }},
    };
    seedSettings(R"({"billingAdminEnabled":true,"billingAdminPin":"97531"})");
    BillingPage& page = openPage();
    QLineEdit* field = page.productField();
    std::int64_t milks = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tapOn(field);
        ASSERT_TRUE(field->hasFocus());
        for (const char key : std::string("zq")) {
            pause();
            QTest::keyClick(field, key);
        }
        c.away(page);
        ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }, std::chrono::seconds(5)));
        EXPECT_FALSE(field->hasSelectedText()) << field->selectedText().toStdString();
        scanInto(_host->windowHandle(), kMilk);
        ++milks;
        ASSERT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == Lines{{"Milk", milks}};
            },
            std::chrono::seconds(10)))
            << (linesOf(1).empty() ? 0 : linesOf(1)[0].second);
        EXPECT_EQ(field->text().toStdString(), "zq");
        field->clear();
    }
}

// The stages of the Billing Mode window's key road, in the order they are
// asked; the page's jobs are separate handlers in one visible list.
TEST_F(ScanPlacesTest, TheRoadsStagesComeInTheirWrittenOrder) {
    BillingPage& page = openPage();
    std::vector<std::string> names;
    int last = 0;
    for (const auto& [stage, name] : KeyRoad::roadOf(&page)) {
        EXPECT_LE(last, static_cast<int>(stage)) << name.toStdString();
        last = static_cast<int>(stage);
        if (stage == KeyStage::billingPage) {
            names.push_back(name.toStdString());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"pageTyping", "pageShortcuts", "productFieldKeys",
                                               "escapeClearsEntry", "typingToProductField"}));
    // Every stage the window has, once each and in the written order (a
    // list's row stage is there once a list asked for it).
    std::vector<KeyStage> stages;
    for (const auto& [stage, name] : KeyRoad::roadOf(&page)) {
        if (stages.empty() || stages.back() != stage) {
            stages.push_back(stage);
        }
    }
    std::erase(stages, KeyStage::focusedRow);
    const std::vector<KeyStage> written{KeyStage::openingHold, KeyStage::scanGuard,
                                        KeyStage::billingPage, KeyStage::buttonEnter,
                                        KeyStage::backKey,     KeyStage::sectionKeys};
    EXPECT_EQ(stages, written);
}

}  // namespace
}  // namespace lumbrisk::testing
