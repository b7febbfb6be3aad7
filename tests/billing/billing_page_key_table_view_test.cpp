// The counter's keys on their one road, as a table: what has the focus ×
// what is typed (a scan at scanner speed with its Enter, or a key pressed on
// its own after a pause) × the state of the page → where the key went and
// what landed. A scan is never lost, glued to other text, taken as an answer
// or given another entry's quantity.
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async/detach.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/page/views/loose_source_picker_dialog.h"
#include "billing_page_keys_support.h"
#include "support/shown_layers.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

class BillingPageKeyTableTest : public BillingPageKeysTest {
protected:
    // A scanner, after a pause: the digits and the Enter to whatever has
    // the keys as each comes, no pause between them.
    void scan(const std::string& code) {
        pause();
        for (const char digit : code) {
            QTest::keyClick(keysNow(), digit);
        }
        QTest::keyClick(keysNow(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // A person: a pause, then one key.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pause();
        QTest::keyClick(keysNow(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void press(char key) {
        pause();
        QTest::keyClick(keysNow(), key);
        QCoreApplication::processEvents();
    }
    // Where a keyboard's key goes now: the focused widget, or the active
    // popup or modal window.
    static QWidget* keysNow() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            return popup->focusWidget() ? popup->focusWidget() : popup;
        }
        if (QWidget* modal = lumbrisk::testing::answeringDialog()) {
            return modal->focusWidget() ? modal->focusWidget() : modal;
        }
        // A question that does not block its window has the keys once it
        // is the active window.
        if (QWidget* active = QApplication::activeWindow();
            active && active->focusWidget() && active->isVisible()) {
            return active->focusWidget();
        }
        if (QWidget* focused = QApplication::focusWidget()) {
            return focused;
        }
        return QApplication::activeWindow();
    }

    // The large quantity question over the page: 1500 of Milk entered, the
    // typing over. Cancel has the focus.
    LargeQuantityDialog* askLargeQuantity(BillingPage& page) {
        retype(page.quantityField(), "1500");
        page.productField()->setFocus();
        scan(kMilk);
        EXPECT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
        return waitForDialog<LargeQuantityDialog>("largeQuantityDialog");
    }

    void answer(LargeQuantityDialog* dialog, bool confirm) {
        ASSERT_NE(dialog, nullptr);
        if (confirm) {
            dialog->checkBox()->setChecked(true);
            dialog->confirmButton()->click();
        } else {
            dialog->cancelButton()->click();
        }
    }

    // A closed dialog may leave the window without the keys offscreen, as a
    // window manager would give them back.
    void backToWindow() {
        QApplication::setActiveWindow(_host.get());
        spinEventLoop();
    }

    QWidget* tile(BillingPage& page, const std::string& name) {
        for (CurrentBillList* list : page.findChildren<CurrentBillList*>()) {
            for (BillItemTile* t : list->tiles()) {
                if (list->isVisible() && t->text().name == name) {
                    return t;
                }
            }
        }
        return nullptr;
    }

    // The PIN field of the prompt shown, if any.
    static QLineEdit* pinFieldNow() {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (top->objectName() == QLatin1String("adminPinDialog") && top->isVisible()) {
                for (QLineEdit* field : top->findChildren<QLineEdit*>()) {
                    if (field->echoMode() == QLineEdit::Password) {
                        return field;
                    }
                }
            }
        }
        return nullptr;
    }

    std::string fieldText(BillingPage& page) { return page.productField()->text().toStdString(); }
    std::string snack() {
        const auto* label = _host->findChild<QLabel*>("snackBar");
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    }
};

// What each case starts from, types and finds. `lines` is slot 1's bill at
// the end (slot -1's for the purchase drop-down).
struct KeyCase {
    const char* name;
    std::function<void(BillingPage&)> focus;
    std::function<void(BillingPage&)> type;
    Lines lines;
    std::function<void(BillingPage&)> check;
    std::int64_t slot = 1;
    // Admin Control on with the PIN kAdminPin: Logs asks for it.
    bool adminOn = false;
};

const std::string kAdminPin = "2468";

TEST_F(BillingPageKeyTableTest, EveryKeyGoesWhereTheTableSays) {
    using P = BillingPage;
    const auto productField = [this](P& page) { page.productField()->setFocus(); };
    const auto scanBread = [this](P&) { scan(kBread); };
    // The large quantity question shows without blocking the window, so it
    // is looked for by name too.
    const auto noQuestion = [this](P&) {
        EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr);
        EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
    };
    const auto fieldEmptyQuantityOne = [this](P& page) {
        EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr);
        EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
        EXPECT_EQ(this->fieldText(page), "");
        EXPECT_EQ(page.controller().entryQuantity(), 1);
    };
    // The entry declined at its question comes back: "Milk", 1500, selected.
    const auto putBack = [this](P& page) {
        this->answer(this->askLargeQuantity(page), false);
        this->backToWindow();
        this->settle(page);
        ASSERT_EQ(this->fieldText(page), "Milk");
        ASSERT_EQ(page.controller().entryQuantity(), 1500);
        EXPECT_TRUE(page.productField()->hasFocus());
        EXPECT_EQ(page.productField()->selectedText(), "Milk");
    };
    // Tea's line loaded for a correction, then F2 to the product field.
    const auto correctionLoad = [this](P& page) {
        page.controller().loadItemForCorrection(0);
        spinEventLoop();
        this->press(Qt::Key_F2);
        spinEventLoop();
        ASSERT_EQ(this->fieldText(page), "Tea");
        EXPECT_EQ(page.productField()->selectedText(), "Tea");
    };
    const auto rateTyped = [this](P& page) {
        page.rateField()->setFocus();
        this->press('7');
    };
    const auto questionShown = [this](P& page) {
        ASSERT_NE(this->askLargeQuantity(page), nullptr);
        EXPECT_EQ(QApplication::focusWidget(),
                  openDialog<LargeQuantityDialog>("largeQuantityDialog")->cancelButton());
    };
    const auto closeQuestion = [this](P&) {
        auto* back = this->_screen->findChild<QAbstractButton*>("dashboardBack");
        ASSERT_NE(back, nullptr);
        back->click();
        ASSERT_NE(waitForDialog<QDialog>("confirmDialog"), nullptr);
    };
    const auto paid = [this](P& page) {
        for (CheckoutButton* b : page.findChildren<CheckoutButton*>("checkoutButton")) {
            if (b->isVisible() && b->spec().label == "Paid") {
                b->setFocus(Qt::TabFocusReason);
            }
        }
    };

    // The Tools menu opened by a tap; a scan closes it and takes no item.
    const auto toolsMenu = [this](P&) {
        auto* tools = this->_screen->findChild<QAbstractButton*>("desktopToolsButton");
        ASSERT_NE(tools, nullptr);
        QTimer::singleShot(0, tools, [tools] { tools->click(); });
        ASSERT_TRUE(spinUntil([] { return QApplication::activePopupWidget() != nullptr; },
                              std::chrono::seconds(5)));
    };
    const auto menuClosed = [this](P&) {
        EXPECT_FALSE(this->app().appearance.lightMode()) << "the menu's item was not taken";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    };

    // The close question is still open after the scan; Cancel keeps Billing
    // Mode.
    const auto closeQuestionStillOpen = [this](P&) {
        auto* dialog = openDialog<QDialog>("confirmDialog");
        ASSERT_NE(dialog, nullptr) << "the scan answered nothing";
        dialog->reject();
        spinEventLoop();
        EXPECT_EQ(this->_navigator->depth(), 2);
    };

    // The admin PIN prompt over the page: Ctrl+6 opens Logs, which asks.
    const auto adminPrompt = [this](P&) {
        this->press(Qt::Key_6, Qt::ControlModifier);
        auto* prompt = waitForDialog<QDialog>("adminPinDialog");
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(spinUntil([] { return pinFieldNow() != nullptr; }, std::chrono::seconds(5)));
    };
    // A scan into its field, the Enter `lateMs` after the code.
    const auto scanIntoPin = [this](int lateMs) {
        return [this, lateMs](P&) {
            pause();
            for (const char digit : kBread) {
                QTest::keyClick(keysNow(), digit);
            }
            _keyClockMs += lateMs;
            QTest::keyClick(keysNow(), Qt::Key_Return);
            QCoreApplication::processEvents();
        };
    };
    // The scan checked nothing: no attempt, the field emptied for the PIN,
    // the scan named over the prompt; the PIN typed then opens Logs.
    const auto pinNotChecked = [this](P&) {
        auto* prompt = openDialog<QDialog>("adminPinDialog");
        ASSERT_NE(prompt, nullptr) << "the scan answered the prompt";
        QLineEdit* field = pinFieldNow();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "");
        const auto* error = prompt->findChild<QLabel*>("adminPinError");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->text(), "") << "checked as a PIN";
        const auto* named = prompt->findChild<QLabel*>("snackBar");
        ASSERT_NE(named, nullptr) << "the scan is not named";
        EXPECT_EQ(named->text(), "Scanned code ignored. Type the PIN.");
        EXPECT_EQ(this->controller().selectedSectionIndex(), 0);
        field->setFocus();
        for (const char digit : kAdminPin) {
            this->press(digit);
        }
        this->press(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([this] { return this->controller().selectedSectionIndex() == 5; },
                              std::chrono::seconds(10)));
    };

    const KeyCase cases[] = {
        // The empty product field.
        {"empty field, scan",
         productField,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"empty field, Escape",
         productField,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         [this](P&) {
             EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr) << "no close question";
             EXPECT_EQ(this->_navigator->depth(), 2);
         }},
        {"empty field, one key",
         productField,
         [this](P&) { this->press('b'); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "b"); }},
        {"empty field, Tab",
         productField,
         [this](P&) { this->press(Qt::Key_Tab); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_TRUE(page.quantityField()->hasFocus()); }},
        {"empty field, F9 on a bill",
         productField,
         [this](P&) { this->press(Qt::Key_F9); },
         {{"Tea", 1}},
         [this](P&) {
             auto* dialog = waitForDialog<QDialog>("paidPaymentDialog");
             ASSERT_NE(dialog, nullptr);
             dialog->reject();
         }},
        {"empty field, Ctrl+2",
         productField,
         [this](P&) { this->press(Qt::Key_2, Qt::ControlModifier); },
         {{"Tea", 1}},
         [this](P&) { EXPECT_EQ(this->controller().selectedSectionIndex(), 1); }},
        {"text in the field, Escape",
         [this](P& page) {
             page.productField()->setFocus();
             this->press('T');
         },
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         fieldEmptyQuantityOne},

        // Text the page put into the field: the scan replaces it, from 1.
        {"put-back entry, scan",
         putBack,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"put-back entry, one key",
         putBack,
         [this](P&) { this->press('b'); },
         {{"Tea", 1}},
         [this](P& page) {
             EXPECT_EQ(this->fieldText(page), "b");
             EXPECT_EQ(page.controller().entryQuantity(), 1);
         }},
        {"put-back entry, Escape",
         putBack,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         fieldEmptyQuantityOne},
        {"correction load, scan",
         correctionLoad,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"correction load, its bill cleared",
         correctionLoad,
         [this](P&) { run(this->controller()._clearDraftSlot(1)); },
         {},
         fieldEmptyQuantityOne},

        // Other fields of the page keep a person's keys. In the entry's own
        // quantity or rate field a scan is the entry's product, with the
        // quantity typed there; elsewhere it is an entry of its own and the
        // field keeps what it held.
        {"rate field, scan",
         rateTyped,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"rate field, one key",
         rateTyped,
         [this](P&) { this->press('5'); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_EQ(page.rateField()->text(), "75"); }},
        {"quantity field, scan",
         [this](P& page) { page.quantityField()->setFocus(); },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) { EXPECT_EQ(page.quantityField()->text(), "1"); }},
        {"quantity field holding 1500, scan",
         [this](P& page) { retype(page.quantityField(), "1500"); },
         [this](P& page) {
             scan(kBread);
             ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
             auto* dialog = waitForDialog<LargeQuantityDialog>("largeQuantityDialog");
             ASSERT_NE(dialog, nullptr) << "the typed quantity goes with the scan";
             this->answer(dialog, true);
         },
         {{"Tea", 1}, {"Bread", 1500}},
         fieldEmptyQuantityOne},
        {"discount field, scan",
         [this](P& page) { findVisible<QLineEdit>(&page, "discountField")->setFocus(); },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) {
             EXPECT_EQ(findVisible<QLineEdit>(&page, "discountField")->text(), "");
         }},
        {"purchase supplier drop-down, scan",
         [this](P& page) {
             run(page.controller().handleSlotTap(-1));
             spinEventLoop();
             findVisible<QComboBox>(&page, "purchaseSupplier")->setFocus();
         },
         scanBread,
         {{"Bread", 1}},
         [this](P& page) {
             EXPECT_EQ(findVisible<QComboBox>(&page, "purchaseSupplier")->currentIndex(), -1);
         },
         -1},

        // Buttons and lines press nothing on a scan.
        {"Paid, scan", paid, scanBread, {{"Tea", 1}, {"Bread", 1}}, noQuestion},
        // What the cashier typed by hand stays theirs; a scan after it is an
        // entry of its own.
        {"text typed by hand, then Paid, scan",
         [this, paid](P& page) {
             page.productField()->setFocus();
             for (const char key : std::string("abc")) {
                 this->press(key);
             }
             this->press(Qt::Key_Tab);
             paid(page);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "abc"); }},
        // An unknown code scanned behind it is named alone.
        {"text typed by hand, then an unknown scan",
         [this](P& page) {
             page.productField()->setFocus();
             this->press('1');
             this->press('2');
         },
         [this](P&) { scan("9990000000009"); },
         {{"Tea", 1}},
         [this](P& page) {
             EXPECT_EQ(this->snack().rfind("9990000000009: No exact product", 0), 0u)
                 << this->snack();
             EXPECT_EQ(this->fieldText(page), "12");
         }},
        {"a stray key on Paid, then a scan",
         [this, paid](P& page) {
             paid(page);
             this->press('7');
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "7"); }},
        {"Paid, Escape",
         paid,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         noQuestion},
        {"Paid, Ctrl+2",
         paid,
         [this](P&) { this->press(Qt::Key_2, Qt::ControlModifier); },
         {{"Tea", 1}},
         [this](P&) { EXPECT_EQ(this->controller().selectedSectionIndex(), 1); }},
        {"a bill line, scan",
         [this](P& page) { this->tile(page, "Tea")->setFocus(); },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         fieldEmptyQuantityOne},
        {"a bill line, Escape",
         [this](P& page) { this->tile(page, "Tea")->setFocus(); },
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         noQuestion},
        {"a bill line, Enter",
         [this](P& page) { this->tile(page, "Tea")->setFocus(); },
         [this](P&) { this->press(Qt::Key_Return); },
         {{"Tea", 1}},
         [this](P& page) { EXPECT_EQ(this->fieldText(page), "Tea") << "loaded for a correction"; }},

        // A question over the page: a scan is the next entry and waits for
        // the answer; a key on its own answers.
        {"question, scan, then confirmed",
         questionShown,
         [this](P&) {
             scan(kBread);
             EXPECT_NE(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
             this->answer(openDialog<LargeQuantityDialog>("largeQuantityDialog"), true);
         },
         {{"Tea", 1}, {"Milk", 1500}, {"Bread", 1}},
         noQuestion},
        {"question, scan, then cancelled",
         questionShown,
         [this](P&) {
             scan(kBread);
             this->answer(openDialog<LargeQuantityDialog>("largeQuantityDialog"), false);
         },
         {{"Tea", 1}, {"Bread", 1}},
         noQuestion},
        {"question, Enter",
         questionShown,
         [this](P&) { this->press(Qt::Key_Return); },
         {{"Tea", 1}},
         noQuestion},
        {"question, Space",
         questionShown,
         [this](P&) { this->press(Qt::Key_Space); },
         {{"Tea", 1}},
         noQuestion},
        {"question, Escape",
         questionShown,
         [this](P&) { this->press(Qt::Key_Escape); },
         {{"Tea", 1}},
         noQuestion},
        {"question, Tab",
         questionShown,
         [this](P&) {
             this->press(Qt::Key_Tab);
             auto* dialog = openDialog<LargeQuantityDialog>("largeQuantityDialog");
             ASSERT_NE(dialog, nullptr);
             EXPECT_FALSE(dialog->cancelButton()->hasFocus()) << "Tab moved on in the dialog";
             this->answer(dialog, false);
         },
         {{"Tea", 1}},
         noQuestion},
        {"close question, scan",
         closeQuestion,
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         closeQuestionStillOpen},
        {"close question over Bills, scan",
         [this](P&) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             this->_screen->findChild<QAbstractButton*>("dashboardBack")->click();
             ASSERT_NE(waitForDialog<QDialog>("confirmDialog"), nullptr);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         closeQuestionStillOpen},
        {"close question, Enter",
         closeQuestion,
         [this](P&) { this->press(Qt::Key_Return); },
         {{"Tea", 1}},
         [this](P&) {
             EXPECT_EQ(openDialog<QDialog>("confirmDialog"), nullptr);
             EXPECT_EQ(this->_navigator->depth(), 2) << "Cancel had the focus";
         }},
        {"Tools menu, scan", toolsMenu, scanBread, {{"Tea", 1}, {"Bread", 1}}, menuClosed},
        // Bills without a saved bill has no field: the keys rest on its first
        // button, and stay there after the Tools menu opened by a tap closes.
        {"Bills, its first button, scan",
         [this](P&) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             ASSERT_NE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()), nullptr);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         [this](P&) {
             EXPECT_EQ(lumbrisk::testing::answeringDialog(), nullptr)
                 << "the button was not pressed";
             EXPECT_EQ(this->controller().selectedSectionIndex(), 1);
         }},
        {"Tools menu over Bills, scan",
         [this, toolsMenu](P& page) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             toolsMenu(page);
         },
         scanBread,
         {{"Tea", 1}, {"Bread", 1}},
         menuClosed},

        // The admin PIN prompt's field keeps a scan, which is no PIN: it is
        // not checked, its Enter at once or late.
        {"admin PIN prompt, scan",
         adminPrompt,
         scanIntoPin(0),
         {{"Tea", 1}},
         pinNotChecked,
         1,
         true},
        {"admin PIN prompt, scan, Enter 150 ms late",
         adminPrompt,
         scanIntoPin(150),
         {{"Tea", 1}},
         pinNotChecked,
         1,
         true},
        {"admin PIN prompt, scan, Enter 300 ms late",
         adminPrompt,
         scanIntoPin(300),
         {{"Tea", 1}},
         pinNotChecked,
         1,
         true},
        // A PIN typed as fast as a scanner is still checked.
        {"admin PIN prompt, the PIN typed fast",
         adminPrompt,
         [this](P&) {
             pause();
             for (const char digit : kAdminPin) {
                 _keyClockMs += 2;
                 QTest::keyClick(keysNow(), digit);
             }
             _keyClockMs += 200;
             QTest::keyClick(keysNow(), Qt::Key_Return);
             QCoreApplication::processEvents();
         },
         {{"Tea", 1}},
         [this](P&) {
             EXPECT_TRUE(
                 spinUntil([this] { return this->controller().selectedSectionIndex() == 5; },
                           std::chrono::seconds(10)));
         },
         1,
         true},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        app().settings.setBool("billingAdminEnabled", c.adminOn);
        app().settings.setString("billingAdminPin", c.adminOn ? kAdminPin : std::string());
        BillingPage& page = openPage({billLine("Tea", 1, 12)});
        const QPointer<BillingPage> shown(&page);
        c.focus(page);
        c.type(page);
        backToWindow();
        if (shown) {
            settle(page);
        } else {
            // The section changed: the page went with it.
            ASSERT_TRUE(spinUntil([&] { return !controller().isMutatingDraft(); },
                                  std::chrono::seconds(30)));
            spinEventLoop();
        }
        EXPECT_EQ(linesOf(c.slot), c.lines);
        c.check(page);
        _host.reset();
        spinEventLoop();
    }
}

// A question comes at once when the cashier typed at a person's pace, and
// 500 ms after the last key before a scanner's Enter otherwise.
TEST_F(BillingPageKeyTableTest, AQuestionWaitsOnlyForAScannersKeys) {
    BillingPage& page = openPage();
    retype(page.quantityField(), "1500");
    page.productField()->setFocus();
    for (const char digit : kMilk) {
        press(digit);
    }
    press(Qt::Key_Return);
    EXPECT_NE(waitForDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr)
        << "typed by hand: asked at once";
    answer(openDialog<LargeQuantityDialog>("largeQuantityDialog"), false);
    backToWindow();
    settle(page);
    press(Qt::Key_Escape);

    retype(page.quantityField(), "1500");
    page.productField()->setFocus();
    scan(kMilk);
    spinEventLoop();
    EXPECT_EQ(openDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr)
        << "a scan: the next code may follow at once";
    ASSERT_TRUE(fireTimer(&page.entryTyping().idleTimer()));
    EXPECT_NE(waitForDialog<LargeQuantityDialog>("largeQuantityDialog"), nullptr);
}

// The pack the picker answers, kept in `chosen` (which outlives it).
QCoro::Task<void> pickPackInto(std::optional<std::optional<BillingProductRef>>* chosen,
                               QWidget* over, BillingProductRef product,
                               std::vector<BillingProductRef> sources) {
    auto asking = pickLooseSourcePack(over, std::move(product), std::move(sources));
    std::optional<BillingProductRef> answer = co_await asking;
    *chosen = answer;
}

// What was typed decides, not the pace alone: each place typed by a person
// at 40, 50 and 150 ms a key and scanned at 2 and 35 ms a key, with a known
// code, an unknown 13-digit code and a short value. A product's code is the
// next entry at every scanner pace; a short value typed fast stays where it
// was typed and its Enter is that place's own; a scanner's Enter presses no
// button.
TEST_F(BillingPageKeyTableTest, WhatWasTypedDecidesAtEveryPace) {
    using P = BillingPage;
    const std::string unknown = "9990000000009";
    const std::string notFound =
        ": No exact product or barcode found. Add this barcode to the "
        "correct product.";
    const std::string qtyRefused =
        "Not added. Enter a quantity from 1 to 999999 (negative for "
        "correction). Scan barcodes in Product / Barcode.";
    enum Typed { known, unknownCode, shortValue };
    // What a place shows after one value, typed fast (at most 50 ms a key)
    // or not.
    struct Outcome {
        Lines lines;
        // What the place holds after ("*" for the value typed).
        std::string holds;
        // Its Enter ran (a quantity added, a pack chosen, a button pressed).
        bool enterRan;
        // The start of the message shown, "" for none ("*" for the value
        // typed).
        std::string message;
    };
    struct PacePlace {
        const char* name;
        std::string shortValue;
        std::function<void(P&)> open;
        std::function<std::string(P&)> holds;
        std::function<bool(P&)> enterRan;
        // By typed value, fast then by a person at 150 ms.
        Outcome fast[3];
        Outcome slow[3];
        // The short value at a scanner's own pace, where it differs from
        // fast.
        std::optional<Outcome> ownShort = {};
    };

    int pressed = 0;
    std::optional<std::optional<BillingProductRef>> chosenPack;
    const auto field = [](const char* name) {
        return [name](P&) -> std::string {
            for (QWidget* top : lumbrisk::testing::shownLayers()) {
                if (auto* edit = top->findChild<QLineEdit*>(name); edit && edit->isVisible()) {
                    return edit->text().toStdString();
                }
            }
            return "(gone)";
        };
    };
    const auto dialogClosed = [](const char* name) {
        return [name](P&) { return openDialog<QDialog>(name) == nullptr; };
    };
    const Lines none;
    const Lines tea{{"Tea", 1}};
    const Lines teaBread{{"Tea", 1}, {"Bread", 1}};
    const PacePlace places[] = {
        // QTY of a picked product: "Milk", Enter, then the value over the
        // offered 1.
        {"QTY of a picked product",
         "130",
         [this](P& page) {
             page.productField()->setFocus();
             for (const char key : std::string("Milk")) {
                 this->press(key);
             }
             this->press(Qt::Key_Return);
             ASSERT_TRUE(page.quantityField()->hasFocus());
             page.quantityField()->selectAll();
         },
         [](P& page) { return page.quantityField()->text().toStdString(); },
         [this](P& page) {
             // The add under way ends first.
             EXPECT_TRUE(spinUntil(
                 [&] {
                     return !page.controller().isAddingItem() &&
                            !this->controller().isMutatingDraft();
                 },
                 std::chrono::seconds(30)));
             const Lines lines = this->linesOf(1);
             return std::find(lines.begin(), lines.end(),
                              std::pair<std::string, std::int64_t>("Milk", 130)) != lines.end();
         },
         {{teaBread, "1", false, ""},
          {tea, "1", false, "*" + notFound},
          {{{"Tea", 1}, {"Milk", 130}}, "1", true, ""}},
         {{tea, "*", false, qtyRefused},
          {tea, "*", false, qtyRefused},
          {{{"Tea", 1}, {"Milk", 130}}, "1", true, ""}}},
        // "Cash paid" of the split payment as it opens, "0" selected. Its
        // Enter never pays.
        {"Cash paid",
         "250",
         [this](P&) {
             this->press(Qt::Key_F9);
             auto* paid = waitForDialog<QDialog>("paidPaymentDialog");
             ASSERT_NE(paid, nullptr);
             paid->findChild<QAbstractButton*>("upiButton")->click();
             auto* split = waitForDialog<QDialog>("upiSplitDialog");
             ASSERT_NE(split, nullptr);
             auto* cash = split->findChild<QLineEdit*>("cashField");
             ASSERT_NE(cash, nullptr);
             ASSERT_TRUE(cash->hasFocus());
             ASSERT_EQ(cash->selectedText(), "0");
         },
         field("cashField"),
         dialogClosed("upiSplitDialog"),
         {{teaBread, "0", false, ""}, {tea, "0", false, "*" + notFound}, {tea, "*", false, ""}},
         {{tea, "*", false, ""}, {tea, "*", false, ""}, {tea, "*", false, ""}}},
        // "Search source pack": its own search keeps what it finds; Enter
        // takes the highlighted pack.
        {"Search source pack",
         "sack",
         [this, &chosenPack](P& page) {
             BillingProduct loose = *stockProduct("l1", "Loose Rice", 60, "", 0);
             loose.stockMode = "loose";
             const std::vector<BillingProductRef> sources{
                 stockProduct("b2", "Rice Sack", 2400, "8900000000050", 10),
                 stockProduct("b1", "Rice Bag", 1200, "8900000000025", 10)};
             auto picking = pickPackInto(&chosenPack, &page,
                                         std::make_shared<const BillingProduct>(loose), sources);
             detach(std::move(picking));
             auto* picker = waitForDialog<LooseSourcePickerDialog>("looseSourcePickerDialog");
             ASSERT_NE(picker, nullptr);
             picker->searchField()->setFocus();
         },
         field("looseSourceSearch"),
         [&chosenPack](P&) { return chosenPack.has_value() && chosenPack->has_value(); },
         {{teaBread, "", false, ""}, {tea, "*", false, ""}, {tea, "(gone)", true, ""}},
         // A person's code is the search's: it finds the packs whose codes
         // are like it, and Enter takes the first.
         {{tea, "(gone)", true, ""}, {tea, "*", false, ""}, {tea, "(gone)", true, ""}}},
        // "Borrower name" of the credit bill's borrower: a name field.
        {"Borrower name",
         "Ravi",
         [this](P&) {
             this->press(Qt::Key_F10);
             auto* borrower = waitForDialog<QDialog>("creditBillDialog");
             ASSERT_NE(borrower, nullptr);
             auto* name = borrower->findChild<QLineEdit*>("nameField");
             ASSERT_NE(name, nullptr);
             name->setFocus();
         },
         field("nameField"),
         dialogClosed("creditBillDialog"),
         {{teaBread, "", false, ""}, {tea, "*", false, ""}, {tea, "*", false, ""}},
         {{tea, "*", false, ""}, {tea, "*", false, ""}, {tea, "*", false, ""}}},
        // Bills with no saved bill: the keys rest on its first button.
        {"a button of another section",
         "tea",
         [this, &pressed](P&) {
             this->press(Qt::Key_2, Qt::ControlModifier);
             auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
             ASSERT_NE(button, nullptr);
             QObject::connect(button, &QAbstractButton::clicked, [&pressed] { ++pressed; });
         },
         [](P&) { return std::string(); },
         [&pressed](P&) { return pressed > 0; },
         {{teaBread, "", false, "Bread added to"},
          {tea, "", false, "*" + notFound},
          {tea, "", true, ""}},
         {{tea, "", true, ""}, {tea, "", true, ""}, {tea, "", true, ""}},
         // A short word at a scanner's own pace presses nothing.
         Outcome{tea, "", false, ""}},
    };

    const std::int64_t paces[] = {2, 35, 40, 50, 150};
    for (const PacePlace& place : places) {
        for (const std::int64_t pace : paces) {
            for (const Typed typed : {known, unknownCode, shortValue}) {
                const std::string value = typed == known         ? kBread
                                          : typed == unknownCode ? unknown
                                                                 : place.shortValue;
                SCOPED_TRACE(std::string(place.name) + ", " + value + " at " +
                             std::to_string(pace) + " ms a key");
                pressed = 0;
                chosenPack.reset();
                BillingPage& page = openPage({billLine("Tea", 1, 12)});
                const QPointer<BillingPage> shown(&page);
                place.open(page);
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
                pause();
                for (const char key : value + '\r') {
                    _keyClockMs += pace;
                    if (key == '\r') {
                        QTest::keyClick(keysNow(), Qt::Key_Return);
                    } else {
                        QTest::keyClick(keysNow(), key);
                    }
                }
                QCoreApplication::processEvents();
                const Outcome& want =
                    typed == shortValue && pace <= kScannerOwnGapMs && place.ownShort
                        ? *place.ownShort
                        : (pace <= kScannerKeyGapMs ? place.fast : place.slow)[typed];
                const auto stars = [&value](std::string text) {
                    if (const auto at = text.find('*'); at != std::string::npos) {
                        text.replace(at, 1, value);
                    }
                    return text;
                };
                // What the place holds, before anything over the page closes.
                spinEventLoop();
                EXPECT_EQ(place.holds(page), stars(want.holds));
                EXPECT_EQ(place.enterRan(page), want.enterRan);
                // An entry waits behind a dialog of the bill (a payment under
                // way) and lands once it closes.
                for (int i = 0; i < 5; ++i) {
                    for (QWidget* top : lumbrisk::testing::shownLayers()) {
                        if (auto* dialog = qobject_cast<QDialog*>(top);
                            dialog && dialog->isVisible()) {
                            dialog->reject();
                        }
                    }
                    spinEventLoop();
                }
                backToWindow();
                if (shown) {
                    settle(page);
                }
                ASSERT_TRUE(spinUntil([&] { return !controller().isMutatingDraft(); },
                                      std::chrono::seconds(30)));
                spinEventLoop();
                EXPECT_EQ(linesOf(1), want.lines);
                const std::string message = snack();
                if (want.message.empty()) {
                    EXPECT_EQ(message.find("No exact product"), std::string::npos) << message;
                } else {
                    EXPECT_EQ(message.rfind(stars(want.message), 0), 0u) << message;
                }
                _host.reset();
                spinEventLoop();
            }
        }
    }
}

// The content rule at its edges, as a table: codes of every barcode length
// into every amount field (a value as long as an EAN-8 stays the field's, no
// amount has ten digits before its point), a person's short number at 30 ms a
// key and slower in a name or a search and a scanner's there, and a scan into
// every calendar. `holds` is what the place holds after the keys, before
// anything over the page closes ("(gone)" when its dialog went).
TEST_F(BillingPageKeyTableTest, WhatARunHoldsAndHowFastItCameDecideAtTheEdges) {
    using P = BillingPage;
    struct EdgeCase {
        std::string name;
        std::function<void(P&)> open;
        const char* field;
        std::string keys;
        std::int64_t gapMs;
        std::string holds;
        Lines lines;
        // The start of the message shown, "" for none.
        std::string message;
        std::int64_t slot = 1;
        // More to check once the keys are typed, before the dialogs close.
        std::function<void(P&)> check = {};
        // Opened over an empty bill (the billing date changes only then).
        bool emptyBill = false;
    };
    std::optional<std::optional<BillingProductRef>> chosenPack;
    const auto shownField = [](const char* name) -> QLineEdit* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QLineEdit* edit : top->findChildren<QLineEdit*>(name)) {
                if (edit->isVisible()) {
                    return edit;
                }
            }
        }
        return nullptr;
    };
    const auto focusField = [shownField](const char* name, bool selectAll) {
        return [shownField, name, selectAll](P&) {
            QLineEdit* field = shownField(name);
            ASSERT_NE(field, nullptr) << name;
            field->setFocus();
            if (selectAll) {
                field->selectAll();
            }
        };
    };
    const auto then = [](std::function<void(P&)> first, std::function<void(P&)> second) {
        return [first, second](P& page) {
            first(page);
            if (!::testing::Test::HasFatalFailure()) {
                second(page);
            }
        };
    };
    const auto splitDialog = [this](P&) {
        this->press(Qt::Key_F9);
        auto* paid = waitForDialog<QDialog>("paidPaymentDialog");
        ASSERT_NE(paid, nullptr);
        paid->findChild<QAbstractButton*>("upiButton")->click();
        ASSERT_NE(waitForDialog<QDialog>("upiSplitDialog"), nullptr);
    };
    const auto creditDialog = [this](P&) {
        this->press(Qt::Key_F10);
        ASSERT_NE(waitForDialog<QDialog>("creditBillDialog"), nullptr);
    };
    const auto packPicker = [&chosenPack](P& page) {
        BillingProduct loose = *stockProduct("l1", "Loose Rice", 60, "", 0);
        loose.stockMode = "loose";
        const std::vector<BillingProductRef> sources{
            stockProduct("b2", "Rice Sack", 2400, "8900000000050", 10),
            stockProduct("b1", "Rice Bag", 1200, "8900000000025", 10)};
        auto picking = pickPackInto(&chosenPack, &page,
                                    std::make_shared<const BillingProduct>(loose), sources);
        detach(std::move(picking));
        ASSERT_NE(waitForDialog<LooseSourcePickerDialog>("looseSourcePickerDialog"), nullptr);
    };
    const auto slotSettings = [this](P&) {
        this->press(Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_NE(waitForDialog<QDialog>("slotSettingsDialog"), nullptr);
    };
    const auto section = [this](int index) {
        return [this, index](P&) {
            this->press(static_cast<Qt::Key>(Qt::Key_1 + index), Qt::ControlModifier);
            ASSERT_TRUE(
                spinUntil([&] { return this->controller().selectedSectionIndex() == index; },
                          std::chrono::seconds(5)));
            spinEventLoop();
        };
    };
    const auto noField = [](P&) {};

    std::vector<EdgeCase> cases;
    const std::string notFound = "No exact product or barcode found";
    const std::string goBack = "Go back to the Billing page to scan products.";

    // Amount fields: what each holds at first and how it is reached.
    struct AmountPlace {
        const char* name;
        std::function<void(P&)> open;
        const char* field;
        std::string held;
        // QTY's longest value has seven characters: an EAN-8 is no quantity.
        bool takesEight;
    };
    const AmountPlace amounts[] = {
        {"Cash paid", splitDialog, "cashField", "0", true},
        {"the credit bill's paid now", creditDialog, "paidNowField", "", true},
        {"the bill's discount", noField, "discountField", "", true},
        {"the entry's rate", noField, "billingRateField", "", true},
        {"QTY", noField, "entryQuantityField", "1", false},
    };
    const std::pair<std::string, const char*> codes[] = {{kKiwiEight, "Kiwi Eight"},
                                                         {kKiwiTen, "Kiwi Ten"},
                                                         {kKiwiTwelve, "Kiwi Twelve"},
                                                         {kBread, "Bread"}};
    for (const AmountPlace& place : amounts) {
        for (const auto& [code, product] : codes) {
            const bool stays = code.size() == 8 && place.takesEight;
            cases.push_back({std::string(place.name) + ", " + code + " scanned",
                             then(place.open, focusField(place.field, true)), place.field, code, 2,
                             stays ? code : place.held,
                             stays ? Lines{{"Tea", 1}} : Lines{{"Tea", 1}, {product, 1}}, ""});
        }
    }

    // Over a section with no counter in sight (the day close over Reports)
    // such a code is named, and the field keeps what it held.
    const auto dayClose = [this](P&) {
        auto* opener = findVisible<QAbstractButton>(this->_screen, "dayCloseButton");
        ASSERT_NE(opener, nullptr);
        QTimer::singleShot(0, opener, [opener] { opener->click(); });
        ASSERT_NE(waitForDialog<QDialog>("dayCloseDialog"), nullptr);
    };
    for (const auto& [code, product] : codes) {
        const bool stays = code.size() == 8;
        cases.push_back({std::string("the day close's opening cash, ") + code + " scanned",
                         then(then(section(7), dayClose), focusField("openingCash", true)),
                         "openingCash", code, 2, stays ? code : "0", Lines{{"Tea", 1}},
                         stays ? "" : goBack});
    }

    // Names and searches keep a person's short number; a scanner's names the
    // product (where the counter is under them) or stays (a search of
    // another section).
    struct TextPlace {
        const char* name;
        std::function<void(P&)> open;
        const char* field;
        std::string held;
        // A scanner's "120" is the counter's next entry there.
        bool scanIsEntry;
    };
    const TextPlace texts[] = {
        {"the pack search", packPicker, "looseSourceSearch", "", true},
        {"the borrower's name", creditDialog, "nameField", "", true},
        {"a section name", slotSettings, "sectionNameField", "Bill", true},
        {"Products' search", section(3), "productSearch", "", false},
    };
    for (const TextPlace& place : texts) {
        for (const std::string& value : {kGammaLoose, kGammaHalf}) {
            for (const std::int64_t pace : {30, 40, 60, 150}) {
                cases.push_back({std::string(place.name) + ", a person's " + value + " at " +
                                     std::to_string(pace) + " ms",
                                 then(place.open, focusField(place.field, true)), place.field,
                                 value, pace, value, Lines{{"Tea", 1}}, ""});
            }
        }
        cases.push_back(
            {std::string(place.name) + ", a scanner's 120",
             then(place.open, focusField(place.field, true)), place.field, kGammaLoose, 2,
             place.scanIsEntry ? place.held : kGammaLoose,
             place.scanIsEntry ? Lines{{"Tea", 1}, {"Gamma Loose", 1}} : Lines{{"Tea", 1}}, ""});
    }

    // Calendars take no typed date: a scan is the next entry where the page
    // is under it, else named; the calendar keeps its day and stays open. A
    // person's Enter picks the day the calendar had.
    std::vector<std::pair<QDate, QDate>> picks;
    const auto noteDays = [&picks](QDialog* shown) {
        for (auto* calendar : shown->findChildren<QCalendarWidget*>()) {
            const QDate before = calendar->selectedDate();
            calendar->setProperty("dayBefore", before);
            QObject::connect(calendar, &QCalendarWidget::activated, calendar,
                             [&picks, before](QDate day) { picks.emplace_back(before, day); });
        }
    };
    const auto calendarKeeps = [&picks](const char* dialog, bool stays) {
        return [&picks, dialog, stays](P&) {
            auto* shown = openDialog<QDialog>(dialog);
            if (stays) {
                EXPECT_NE(shown, nullptr) << "the scan picked the date";
            }
            for (auto* calendar :
                 shown ? shown->findChildren<QCalendarWidget*>() : QList<QCalendarWidget*>{}) {
                EXPECT_EQ(calendar->property("dayBefore").toDate(), calendar->selectedDate());
            }
            for (const auto& [before, picked] : picks) {
                EXPECT_EQ(before, picked) << "picked a typed date";
            }
        };
    };
    const auto opensCalendar = [noteDays](const char* opener, const char* dialog) {
        return [noteDays, opener, dialog](P&) {
            QAbstractButton* button = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                for (auto* each : top->findChildren<QAbstractButton*>(opener)) {
                    button = each->isVisible() ? each : button;
                }
            }
            ASSERT_NE(button, nullptr) << opener;
            QTimer::singleShot(0, button, [button] { button->click(); });
            auto* shown = waitForDialog<QDialog>(dialog);
            ASSERT_NE(shown, nullptr);
            spinEventLoop();
            noteDays(shown);
            auto* first = shown->findChild<QCalendarWidget*>();
            ASSERT_NE(first, nullptr);
            first->setFocus();
        };
    };
    const auto purchaseSlot = [this](P& page) {
        run(page.controller().handleSlotTap(-1));
        spinEventLoop();
        auto* invoice = findVisible<QAbstractButton>(&page, "purchaseInvoiceDateButton");
        if (!invoice) {
            auto* toggle = findVisible<QAbstractButton>(&page, "purchaseDetailsToggle");
            ASSERT_NE(toggle, nullptr);
            toggle->click();
            spinEventLoop();
        }
    };
    const auto billingDate = [this](P&) { this->press(Qt::Key_D, Qt::ControlModifier); };
    struct CalendarPlace {
        const char* name;
        std::function<void(P&)> open;
        const char* dialog;
        Lines lines;
        std::string message;
        std::int64_t slot;
        bool emptyBill = false;
    };
    const CalendarPlace calendars[] = {
        {"the billing date's picker",
         [billingDate, noteDays](P& page) {
             billingDate(page);
             auto* shown = waitForDialog<QDialog>("datePickerDialog");
             ASSERT_NE(shown, nullptr);
             noteDays(shown);
         },
         "datePickerDialog",
         {{"Bread", 1}},
         "",
         1,
         true},
        {"the purchase's invoice date",
         then(purchaseSlot, opensCalendar("purchaseInvoiceDateButton", "purchaseDatePicker")),
         "purchaseDatePicker",
         {{"Bread", 1}},
         "",
         -1},
        {"the bills' date range",
         then(section(1), opensCalendar("billsDateRangeButton", "historyRangePicker")),
         "historyRangePicker",
         {{"Tea", 1}},
         goBack,
         1},
        {"the reports' date",
         then(section(7), opensCalendar("toDate", "datePickerDialog")),
         "datePickerDialog",
         {{"Tea", 1}},
         goBack,
         1},
    };
    for (const CalendarPlace& place : calendars) {
        EdgeCase c{std::string(place.name) + ", a scan",
                   place.open,
                   nullptr,
                   kBread,
                   2,
                   "",
                   place.lines,
                   place.message,
                   place.slot};
        c.check = calendarKeeps(place.dialog, true);
        c.emptyBill = place.emptyBill;
        // A person's digits move no day either: Enter picks the day the
        // calendar had.
        EdgeCase typed = c;
        typed.name = std::string(place.name) + ", a person's 15";
        typed.keys = "15";
        typed.gapMs = 150;
        typed.lines = place.slot == 1 && !place.emptyBill ? Lines{{"Tea", 1}} : Lines{};
        typed.message.clear();
        typed.check = calendarKeeps(place.dialog, false);
        cases.push_back(std::move(c));
        cases.push_back(std::move(typed));
    }

    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        chosenPack.reset();
        picks.clear();
        // A saved bill, so Bills shows its filters.
        BillingPage& page = openPage(
            c.emptyBill ? std::vector<BillItemRef>{}
                        : std::vector<BillItemRef>{billLine("Tea", 1, 12)},
            [](BillingStoreSnapshot& snapshot) {
                snapshot.bills = {savedBill("b1", 1, Timestamp::local(2026, 3, 10, 9, 0, 0))};
            });
        const QPointer<BillingPage> shown(&page);
        c.open(page);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        const QPointer<QLineEdit> field = c.field ? shownField(c.field) : nullptr;
        pause();
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            _keyClockMs += i == 0 ? 0 : c.gapMs;
            QTest::keyClick(keysNow(), c.keys[i]);
        }
        _keyClockMs += c.gapMs;
        QTest::keyClick(keysNow(), Qt::Key_Return);
        QCoreApplication::processEvents();
        spinEventLoop();
        if (c.field) {
            EXPECT_EQ(field ? field->text().toStdString() : std::string("(gone)"), c.holds);
        }
        if (c.check) {
            c.check(page);
        }
        const std::string message = snack();
        for (int i = 0; i < 5; ++i) {
            for (QWidget* top : shownLayers()) {
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) {
                    dialog->reject();
                }
            }
            spinEventLoop();
        }
        backToWindow();
        if (shown) {
            settle(page);
        }
        ASSERT_TRUE(
            spinUntil([&] { return !controller().isMutatingDraft(); }, std::chrono::seconds(30)));
        spinEventLoop();
        EXPECT_EQ(linesOf(c.slot), c.lines);
        if (c.message.empty()) {
            EXPECT_EQ(message.find(notFound), std::string::npos) << message;
        } else {
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        }
        _host.reset();
        spinEventLoop();
    }
}

// The admin PIN prompt checks a person's PIN of any length at any pace, and
// refuses a run at a scanner's own pace, short or long, without checking it.
TEST_F(BillingPageKeyTableTest, TheAdminPinPromptChecksAPersonsPinAndNoScan) {
    const struct {
        std::string pin;
        std::string typed;
        std::int64_t gapMs;
        std::int64_t enterMs;
        bool checked;
        // One gap, before the key at this place, stretched (a busy window
        // system stamping a scanner's keys late) or rolled (a person's).
        std::size_t oddAt = 0;
        std::int64_t oddMs = 0;
    } cases[] = {
        {"2468", "2468", 20, 20, true},
        {"2468", "2468", 40, 40, true, 2, 5},
        {"24682468", "24682468", 20, 20, true},
        {"24682468", "24682468", 35, 35, true},
        {"24682468", "24682468", 50, 50, true},
        {"24682468", "24682468", 60, 60, true},
        {"2468246813", "2468246813", 35, 35, true},
        {"2468246813", "2468246813", 50, 300, true},
        // Scanned: not checked, though the code is the PIN.
        {"1200", "1200", 2, 2, false},
        {"2468", "120", 2, 2, false},
        {"2468", "1234567", 2, 10, false},
        {"24682468", "24682468", 2, 2, false},
        {"2468", "8900000000002", 2, 150, false},
        {"2468", "8900000000081", 2, 2, false, 6, 20},
        {"2468", "8900000000081", 2, 2, false, 9, 60},
        {"2468", "120", 2, 2, false, 1, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + " at " + std::to_string(c.gapMs) + ", Enter after " +
                     std::to_string(c.enterMs) + " (PIN " + c.pin + "), gap " +
                     std::to_string(c.oddAt) + " at " + std::to_string(c.oddMs));
        app().settings.setBool("billingAdminEnabled", true);
        app().settings.setString("billingAdminPin", c.pin);
        openPage({billLine("Tea", 1, 12)});
        press(Qt::Key_6, Qt::ControlModifier);
        auto* prompt = waitForDialog<QDialog>("adminPinDialog");
        ASSERT_NE(prompt, nullptr);
        ASSERT_TRUE(spinUntil([] { return pinFieldNow() != nullptr; }, std::chrono::seconds(5)));
        pause();
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            _keyClockMs += i == 0 ? 0 : (c.oddAt > 0 && i == c.oddAt ? c.oddMs : c.gapMs);
            QTest::keyClick(keysNow(), c.typed[i]);
        }
        _keyClockMs += c.enterMs;
        QTest::keyClick(keysNow(), Qt::Key_Return);
        QCoreApplication::processEvents();
        if (c.checked) {
            EXPECT_TRUE(spinUntil([this] { return controller().selectedSectionIndex() == 5; },
                                  std::chrono::seconds(10)));
        } else {
            spinEventLoop();
            ASSERT_NE(openDialog<QDialog>("adminPinDialog"), nullptr) << "checked";
            EXPECT_EQ(pinFieldNow()->text(), "");
            EXPECT_EQ(prompt->findChild<QLabel*>("adminPinError")->text(), "") << "checked";
            const auto* named = prompt->findChild<QLabel*>("snackBar");
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(named->text(), "Scanned code ignored. Type the PIN.");
            EXPECT_EQ(controller().selectedSectionIndex(), 0);
        }
        _host.reset();
        spinEventLoop();
    }
}

}  // namespace
}  // namespace lumbrisk::testing
